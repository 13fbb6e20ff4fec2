/*
 * Moves a project's database between a local SQLite file and a PostgreSQL server, and describes
 * which of the two a project folder uses. RunMigrate copies the tables with ServerMigration. It
 * then switches the project over by writing or setting aside the connection file beside the
 * database, and renames the replaced store with the suffix .migrated.
 */
#include "Commands.h"

#include "Common/WebEntityBase.h"
#include "Kavo/Data/ServerConnection.h"
#include "Kavo/Data/ServerMigration.h"
#include "Kavo/IO/Filename.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace Ktweb {
namespace {

namespace fs = std::filesystem;
using Kavo::Data::ServerMigration;

// Sums rows over all tables for the headline, so tables of 10 and 5 rows give "copied 2 tables, 15
// rows". Columns outside the schema go to stderr as warnings.
void PrintCounts(const ServerMigration::Result& result, const std::string& where) {
    long long rows = 0;
    for (const auto& table : result.tables) rows += table.rows;
    std::printf("copied %zu tables, %lld rows to %s\n", result.tables.size(), rows, where.c_str());
    for (const auto& table : result.tables) std::printf("  %-16s %lld\n", table.table.GetString(), table.rows);
    for (const CString& column : result.columnsLeftBehind)
        std::fprintf(stderr, "ktweb migrate: warning: the column %s is not part of the schema and was not copied\n",
                     column.GetString());
}

// Moves file (with the SQLite journal files beside it) to file + suffix, never over another.
void SetAside(const std::string& file, const char* suffix) {
    // The empty suffix stands for the database file itself; parts that do not exist are skipped.
    for (const char* part : {"", "-wal", "-shm"}) {
        const std::string from = file + part;
        std::error_code ec;
        if (!fs::exists(from, ec)) continue;
        const std::string to = file + suffix + part;
        // The check comes before the rename so an existing file is never replaced; a clash throws
        // and ends the migration with exit code 1.
        if (fs::exists(to, ec))
            throw std::runtime_error("cannot set '" + from + "' aside: '" + to + "' exists already");
        fs::rename(from, to);
    }
}

} // namespace

CString DescribeProjectDatabase(const CString& projectFolder) {
    const CString database = Common::Webbing::WebManagerBase::MakeValidWebDatabasePath(projectFolder);
    // An empty path means the folder holds no web project.
    if (database.IsEmpty()) return CString("(none)");
    if (!Kavo::Data::IsServerConnectionFile(database)) return CString("SQLite file " + database.str());
    // A connection file that cannot be read or parsed becomes part of the description rather than
    // an error, so info still prints.
    try {
        const Kavo::Data::ServerAddress address =
            Kavo::Data::ParseServerConnectionString(Kavo::Data::ReadServerConnectionFile(database));
        return CString("PostgreSQL server " + address.Describe().str() + " (named in " + database.str() + ")");
    } catch (const std::exception& e) {
        return CString(std::string("PostgreSQL server, unreadable: ") + e.what());
    }
}

int RunMigrate(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ktweb migrate DIR CONNECTION\n");
        return 2;
    }
    const CString folder(argv[2]);
    const CString target(argv[3]);
    try {
        const CString database = Common::Webbing::WebManagerBase::MakeValidWebDatabasePath(folder);
        if (database.IsEmpty()) throw std::runtime_error("'" + folder.str() + "' holds no web project");
        // The project folder is taken from the database path, so the connection file lands beside
        // the database.
        const std::string projectFolder =
            Kavo::IO::Filename(database).GetDriveAndDir(Kavo::IO::Filename::WithoutBackslash).GetPath().str();
        const bool toServer = Kavo::Data::IsServerConnectionString(target);
        // The direction follows where the database is now: a file goes to a server and a
        // connection file goes to a file. The other two pairings throw.
        if (!Kavo::Data::IsServerConnectionFile(database)) {
            if (!toServer)
                throw std::runtime_error("the project's database is a file already; CONNECTION must name a "
                                         "PostgreSQL server (Provider=PostgreSQL;... or postgresql://...)");
            const Kavo::Data::ServerAddress address = Kavo::Data::ParseServerConnectionString(target);
            const auto result = ServerMigration::CopyFileToServer(database, Kavo::Data::Schema::DatabaseKind::Web, target);
            PrintCounts(result, "the PostgreSQL server " + address.Describe().str());
            const std::string connectionFile = projectFolder + "/" + Kavo::Data::ServerConnectionFileName;
            Kavo::Data::WriteServerConnectionFile(CString(connectionFile), target);
            // The file is set aside only after the connection file is written, so the project
            // finds the server on its next open.
            SetAside(database.str(), ".migrated");
            std::printf("the project opens its database on the server now (%s, owner-only); the file was kept as "
                        "%s.migrated\n",
                        connectionFile.c_str(), database.GetString());
            return 0;
        }
        if (toServer)
            throw std::runtime_error("the project's database is on a server already; migrate it to a file first");
        // A relative target is resolved against the current directory.
        const std::string file = fs::absolute(fs::path(target.str())).lexically_normal().string();
        const auto result = ServerMigration::CopyServerToFile(Kavo::Data::ReadServerConnectionFile(database),
                                                              Kavo::Data::Schema::DatabaseKind::Web, CString(file));
        PrintCounts(result, "the file " + file);
        std::error_code ec;
        // Only a copy named web.mdb in the project folder takes over from the connection file; a
        // copy anywhere else is written while the project keeps using the server. A failed
        // comparison counts as not equal.
        if (fs::equivalent(fs::path(file).parent_path(), fs::path(projectFolder), ec) &&
            fs::path(file).filename() == "web.mdb") {
            SetAside(database.str(), ".migrated");
            std::printf("the project opens its database file now; the connection file was kept as %s.migrated\n",
                        database.GetString());
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb migrate: %s\n", e.what());
        return 1;
    }
}

} // namespace Ktweb

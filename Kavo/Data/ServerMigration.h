#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Data/Schema.h"

#include <vector>

namespace Kavo::Data {

// Copies a project database between a file and a PostgreSQL server, whole and in one
// transaction on each side. Values are copied as they are stored (yes/no as their
// number, dates as OLE date numbers, NULLs, text byte for byte), and the counters of the
// auto-number columns move past every number the source handed out, deleted rows
// included, so that no number is given twice. Each table's row count is checked on both
// sides. Stateless.
class KTWEB_API ServerMigration {
public:
    struct TableCount {
        CString table;
        long long rows = 0;
    };
    struct Result {
        // Every table of the schema, in declaration order, with the rows copied.
        std::vector<TableCount> tables;
        // "Table.Column" of columns the source file holds beyond the schema (kept from an
        // older version): the schema on the other side has no place for them.
        std::vector<CString> columnsLeftBehind;
    };

    // Copies the project database file (of that kind; an older one is upgraded first)
    // into the server database the connection text names, which must exist and be
    // empty: its tables are created and its rows copied in one transaction, so that a
    // failure leaves it as empty as it was. Raises DatabaseException naming the file,
    // the server (never the password) and the table or row that failed.
    static Result CopyFileToServer(const CString& databaseFile, Schema::DatabaseKind kind,
                                   const CString& serverConnection);

    // Copies the project database on the server into a new file, which must not exist:
    // it is written beside its final name and renamed into place only when every table
    // is copied and counted. The server is read in one snapshot and left unchanged (but
    // for an older schema version, which is upgraded first as opening it would).
    static Result CopyServerToFile(const CString& serverConnection, Schema::DatabaseKind kind,
                                   const CString& databaseFile);
};

// The connection file of a web project folder kept on a server: "web.server" in place of
// "web.mdb". Its one line is a server connection text (the key=value form or a
// postgresql:// URI, see ServerAddress); empty lines and lines starting with "#" are
// skipped. The project kind is always Web. A file whose text holds a password must be
// readable by its owner only (mode 0600 or stricter), as libpq asks of ~/.pgpass.
constexpr const char* ServerConnectionFileName = "web.server";

// The connection text of a connection file, set to open a web project database. Raises
// DatabaseException naming the file (never the password) when it cannot be read, holds
// no server connection text or more than one, or shows a password to other users.
KTWEB_API CString ReadServerConnectionFile(const CString& file);
// Writes text (a server connection text, checked) as the connection file: owner-only
// permissions, written beside and renamed into place. Raises DatabaseException.
KTWEB_API void WriteServerConnectionFile(const CString& file, const CString& serverConnection);
// The connection text that opens a web project's database, given the file found in its
// folder: the text of a connection file (which must not have a "web.mdb" beside it: a
// folder with both is refused, as nobody could tell which one the others edit), else
// the file form for "web.mdb". Raises DatabaseException naming the file.
KTWEB_API CString WebDatabaseConnectionString(const CString& databaseOrConnectionFile);
// True when the file's name is that of a connection file, in any letter case.
KTWEB_API bool IsServerConnectionFile(const CString& file);

} // namespace Kavo::Data

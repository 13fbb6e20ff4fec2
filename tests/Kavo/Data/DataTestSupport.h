#pragma once

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/Schema.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace DataTest {

// A fresh folder below the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ktweb-data-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    CString File(const char* name) const { return CString((m_path / name).string()); }

private:
    std::filesystem::path m_path;
};

inline void Open(Kavo::Data::DataConnection& connection, const CString& file, const char* extra = "") {
    connection.Open(Kavo::Data::GenerateJetConnectionString(file) + extra, Kavo::Data::DataConnection::EmptyString,
                    Kavo::Data::DataConnection::EmptyString);
}

// A new, empty web.mdb in its own folder, opened.
class WebDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = folder.File("web.mdb");
        Kavo::Data::Schema::CreateWebDatabase(file);
        Open(db, file);
    }

    TempFolder folder;
    CString file;
    Kavo::Data::DataConnection db;
};

// The engines a data layer test runs on.
enum class Engine { SQLite, PostgreSQL };

inline std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// A new, empty web project database opened in db, on the engine of the test's parameter:
// a web.mdb in its own folder, or a database of its own on the test server (skipped when
// none is configured). Suites instantiate it with KTWEB_ON_BOTH_ENGINES.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL) {
            KTWEB_REQUIRE_TEST_SERVER();
            server = std::make_unique<ServerProjectDatabase>(Kavo::Data::Schema::DatabaseKind::Web);
            db.Open(server->Text(), Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
            return;
        }
        file = folder.File("web.mdb");
        Kavo::Data::Schema::CreateWebDatabase(file);
        Open(db, file);
    }
    bool OnServer() const { return GetParam() == Engine::PostgreSQL; }
    // Another connection to the same database.
    void OpenAnother(Kavo::Data::DataConnection& other) const {
        if (OnServer())
            other.Open(server->Text(), Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
        else
            Open(other, file);
    }

    TempFolder folder;
    CString file; // the database file (SQLite only)
    std::unique_ptr<ServerProjectDatabase> server;
    Kavo::Data::DataConnection db;
};

} // namespace DataTest

#define KTWEB_ON_BOTH_ENGINES(Suite)                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(DataTest::Engine::SQLite, DataTest::Engine::PostgreSQL), \
                             DataTest::EngineName)
// For a test of what only a database file has.
#define KTWEB_FILE_ONLY(why)                                                                                           \
    if (OnServer()) GTEST_SKIP() << "A database file only: " why

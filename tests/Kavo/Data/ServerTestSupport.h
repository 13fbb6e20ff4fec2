#pragma once

// The PostgreSQL server the tests use: scripts/pg-test-server.sh starts a private one and
// names it in KTWEB_TEST_PG (make test and CI always do).

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerConnection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace DataTest {

// The server's connection text, empty when none is configured.
inline std::string TestServerText() {
    const char* text = std::getenv("KTWEB_TEST_PG");
    return text ? text : "";
}

#define KTWEB_REQUIRE_TEST_SERVER()                                                                                    \
    if (DataTest::TestServerText().empty())                                                                            \
    GTEST_SKIP() << "No PostgreSQL server configured: set KTWEB_TEST_PG (scripts/pg-test-server.sh run ...)"

// A database of its own on the test server, dropped at the end: tests run in parallel.
class ScratchServerDatabase {
public:
    ScratchServerDatabase() : m_admin(Kavo::Data::ParseServerConnectionString(CString(TestServerText()))) {
        std::random_device random;
        m_address = m_admin.Address();
        m_address.database = "ktweb_scratch_" + std::to_string(random()) + std::to_string(random() % 1000);
        m_admin.ExecuteCommand(CString("CREATE DATABASE " + m_address.database));
    }
    ~ScratchServerDatabase() {
        try {
            m_admin.ExecuteCommand(CString("DROP DATABASE IF EXISTS " + m_address.database + " WITH (FORCE)"));
        } catch (...) {
        }
    }
    ScratchServerDatabase(const ScratchServerDatabase&) = delete;
    ScratchServerDatabase& operator=(const ScratchServerDatabase&) = delete;

    const Kavo::Data::ServerAddress& Address() const { return m_address; }
    // The key=value connection text of the scratch database.
    CString Text(const std::string& extra = "") const {
        return CString("Provider=PostgreSQL;Host=" + m_address.host + ";Port=" + std::to_string(m_address.port) +
                       ";Database=" + m_address.database + ";User=" + m_address.user + ";Password=" +
                       m_address.password + ";" + extra);
    }

private:
    Kavo::Data::ServerSession m_admin;
    Kavo::Data::ServerAddress m_address;
};

// An empty project database of that kind on the test server, made by ServerSchema in a
// database of its own (dropped at the end); Text() is the connection text that opens it.
class ServerProjectDatabase : public ScratchServerDatabase {
public:
    explicit ServerProjectDatabase(Kavo::Data::Schema::DatabaseKind kind) {
        Kavo::Data::ServerSession session(Address());
        Kavo::Data::ServerSchema::CreateDatabase(session, kind);
    }
};

// Opens a connection text the way a project does: "opened", or the error's text.
inline std::string OpenOutcome(const CString& text) {
    Kavo::Data::DataConnection connection;
    try {
        connection.Open(text, Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
    } catch (const Kavo::Data::DatabaseException& e) {
        return e.what();
    }
    return "opened";
}

} // namespace DataTest

#pragma once

// The database engine web project tests run on. A test program runs on database files,
// or, with KTWEB_TEST_ENGINE=PostgreSQL, with each project's database on the test server
// that KTWEB_TEST_PG names (every test is skipped when none is). tests/CMakeLists.txt
// registers the web project test programs both ways.

#include "Framework/CString.h"

#include <gtest/gtest.h>

#include <string>

namespace WebTest {

// True when this run keeps the projects' databases on the test server (a server run with
// a server configured; without one its tests are skipped).
bool OnServer();

// Creates the empty web project in folder (Common::ProjectCreation::CreateWebProject);
// on the server its database is then a fresh copy of an empty project database there,
// named by a "web.server" file in place of "web.mdb", and dropped when the test ends.
void CreateWebProject(const std::string& folder);

// In a server run, replaces the database file of the new, empty web project in folder by
// a database on the server as CreateWebProject makes it; else does nothing.
void PutNewProjectOnServer(const std::string& folder);

// The project's database file ("web.mdb", or "web.server" on the server).
std::string ProjectDatabaseFile(const std::string& folder);

// The connection text that opens the database of the web project in folder, whichever
// engine holds it.
CString ProjectConnectionText(const std::string& folder);

// Runs statements in the server's own SQL on the database of the web project in folder
// (kept on the server), for what the data layer's SQL cannot say (triggers).
void RunServerSql(const std::string& folder, const std::string& sql);

} // namespace WebTest

// For a test of what only a database file has (its bytes, raw SQLite access, damage
// that only a file can suffer).
#define KTWEB_PROJECT_FILE_ONLY(why)                                                                                   \
    if (WebTest::OnServer()) GTEST_SKIP() << "A database file only: " why

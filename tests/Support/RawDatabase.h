#pragma once

// Changes a database file behind the library's back through the SQLite C API, as a
// damaged file or another program would leave it.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// Runs the statements on their own connection to the file; a failure fails the test.
inline void ExecuteRaw(const std::string& databaseFile, const std::string& sql) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(databaseFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 10000);
        char* message = nullptr;
        rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) ADD_FAILURE() << databaseFile << ": " << (message ? message : sqlite3_errmsg(db)) << "\n" << sql;
        sqlite3_free(message);
    } else {
        ADD_FAILURE() << databaseFile << ": " << sqlite3_errstr(rc);
    }
    sqlite3_close(db);
}

} // namespace TestSupport

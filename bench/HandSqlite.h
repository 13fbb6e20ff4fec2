#pragma once

// Helpers for the hand-written SQLite baselines of the benchmarks.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the benchmark on an SQLite error: a baseline that fails measures nothing.
inline void Check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline sqlite3_stmt* Prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, sql.c_str());
    return stmt;
}

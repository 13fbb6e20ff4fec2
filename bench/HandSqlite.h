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

// The collation that project databases declare for text compared without letter case,
// registered by hand: ASCII letter case folded, as SQLite's NOCASE does, which the
// baselines used before the collation had a name of its own.
inline int HandNoCase(void*, int lengthA, const void* a, int lengthB, const void* b) {
    const int r = sqlite3_strnicmp(static_cast<const char*>(a), static_cast<const char*>(b),
                                   lengthA < lengthB ? lengthA : lengthB);
    return r != 0 ? r : lengthA - lengthB;
}

inline void RegisterHandCollation(sqlite3* db) {
    Check(sqlite3_create_collation(db, "KTWEB_NOCASE", SQLITE_UTF8, nullptr, HandNoCase), db, "collation");
}

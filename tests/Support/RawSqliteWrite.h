#pragma once

// Writing a database file through the SQLite C API, as another program would: past
// every check of the library, e.g. to store bytes that are not UTF-8.
#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <string_view>

namespace RawSqlite {

// Runs sql on the file with ?1 bound to bytes as text and ?2 to key; returns the number
// of rows changed. Raises std::runtime_error with SQLite's message on failure.
inline int Write(const std::string& file, const char* sql, std::string_view bytes, long long key) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error(file + ": " + message);
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(stmt) >= 2) sqlite3_bind_int64(stmt, 2, key);
        rc = sqlite3_step(stmt);
    }
    const std::string message = sqlite3_errmsg(db);
    const int changed = sqlite3_changes(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sql) + ": " + message);
    return changed;
}

} // namespace RawSqlite

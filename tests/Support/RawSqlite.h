#pragma once

// Files as other SQLite programs see them: the SQLite C API without our collation and
// functions. Used to build files the way older versions or other programs wrote them, to
// damage them behind the library's back, and to check what those programs make of ours.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace DataTest {

// One connection of the plain SQLite library.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& file, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(m_db);
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~RawDatabase() { sqlite3_close_v2(m_db); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // Runs the statements; the rows' values joined by "|" and rows by "\n", or
    // "error: <message>".
    std::string Run(const std::string& sql) {
        std::string out;
        const char* tail = sql.c_str();
        while (tail && *tail) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(m_db, tail, -1, &stmt, &tail) != SQLITE_OK)
                return std::string("error: ") + sqlite3_errmsg(m_db);
            if (!stmt) break;
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                if (!out.empty()) out += "\n";
                for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                    out += (i ? "|" : "") + std::string(text ? text : "NULL");
                }
            }
            sqlite3_finalize(stmt);
            if (rc != SQLITE_DONE) return std::string("error: ") + sqlite3_errmsg(m_db);
        }
        return out;
    }
    // Closing then leaves committed changes in the WAL file, as a program that stopped
    // before merging them would.
    void KeepWalOnClose() { sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }
    // Runs statements that must succeed.
    void Exec(const std::string& sql) {
        const std::string result = Run(sql);
        ASSERT_EQ(result.rfind("error: ", 0), std::string::npos) << sql << ": " << result;
    }

    // Runs one statement with ?1 bound to bytes as text (stored as they are, valid UTF-8
    // or not) and ?2, when the statement has it, to key; returns the rows changed.
    // Raises std::runtime_error with SQLite's message on failure.
    int Write(const char* sql, std::string_view bytes, long long key) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            if (sqlite3_bind_parameter_count(stmt) >= 2) sqlite3_bind_int64(stmt, 2, key);
            rc = sqlite3_step(stmt);
        }
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw std::runtime_error(std::string(sql) + ": " + message);
        return sqlite3_changes(m_db);
    }

private:
    sqlite3* m_db = nullptr;
};

inline std::string FileBytes(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace DataTest

/*
 * Opens a project database connection and serves it to the data layer. Open hands a server
 * connection string to a ServerEngine; any other text is parsed into options, and the named file
 * is checked (exists, is no empty, Jet or ACE file, can be written) before SQLite may touch it.
 * OpenHandle registers a case-folding collation, a LIKE function and a one-value aggregate on
 * every SQLite handle, so statements translated from Jet SQL find them. The shared ConnectionState
 * is stored only after the kind check and schema upgrade succeed, and the other members reach it
 * through State(), which throws while the connection is closed.
 */
#include "Kavo/Data/DataConnection.h"

#include "Framework/TextCase.h"
#include "Kavo/Data/DataInternals.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/ServerConnection.h"
#include "Kavo/Data/ServerEngine.h"

#include <fmt/format.h>

#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <unistd.h>

namespace Kavo::Data {
namespace {

// Waiting for another process before a statement gives up.
constexpr int kDefaultBusyTimeoutMs = 5000;

// --- Jet-like text comparison ---------------------------------------------------

// Our collation folds Latin letters too (Müller = MÜLLER), as Jet compares text. It has
// a name of its own: under SQLite's NOCASE, other SQLite programs would read our indexes
// in another order and damage them. ASCII is compared here; from the first other byte on, the Latin-aware comparison
// takes over. Both fold the same way, so the order is the one CompareNoCase gives.
int NoCaseCollation(void*, int lengthA, const void* a, int lengthB, const void* b) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    // Compares the common length first; ASCII letters A to Z are folded to lower case, so "abc"
    // against "ABD" stops at c and d and gives -1.
    const int n = lengthA < lengthB ? lengthA : lengthB;
    int i = 0;
    for (; i < n; ++i) {
        unsigned char cx = x[i], cy = y[i];
        // From the first byte of 0x80 or above in either text, the rest goes to CompareNoCase.
        // Every byte before it was ASCII and equal after folding, so both tails start on a
        // character boundary and comparing them gives the order of the whole texts.
        if ((cx | cy) >= 0x80) break;
        if (cx >= 'A' && cx <= 'Z') cx = static_cast<unsigned char>(cx + 32);
        if (cy >= 'A' && cy <= 'Z') cy = static_cast<unsigned char>(cy + 32);
        if (cx != cy) return cx < cy ? -1 : 1;
    }
    // One text is a prefix of the other after folding: the shorter sorts first, so "ab" comes
    // before "ABC".
    if (i == n) return lengthA == lengthB ? 0 : (lengthA < lengthB ? -1 : 1);
    return Framework::CompareNoCase(
        std::string_view(reinterpret_cast<const char*>(x + i), static_cast<std::size_t>(lengthA - i)),
        std::string_view(reinterpret_cast<const char*>(y + i), static_cast<std::size_t>(lengthB - i)));
}

// Turns UTF-8 into code points. "é" (0xC3 0xA9) has one extra byte: cp is 0x03, then (0x03 << 6) |
// 0x29 = 0xE9. The size test makes sure every continuation byte lies inside the text before it is
// read.
void Decode(std::string_view text, std::vector<char32_t>& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        int extra = b0 < 0x80 ? 0 : (b0 & 0xE0) == 0xC0 ? 1 : (b0 & 0xF0) == 0xE0 ? 2 : (b0 & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = extra == 0 ? b0 : extra == 1 ? (b0 & 0x1F) : extra == 2 ? (b0 & 0x0F) : (b0 & 0x07);
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
            // The value 0x110000 plus the byte lies above every code point, so a stray byte never
            // equals a real character, and different stray bytes stay different. Only the lead
            // byte is consumed, so each byte after it of a cut-off sequence is taken on its own.
            out.push_back(0x110000 + b0); // a stray byte stands for itself
            ++i;
        } else {
            out.push_back(cp);
            i += static_cast<std::size_t>(extra) + 1;
        }
    }
}

// LIKE with % and _ (and an optional escape character), letter case ignored as our collation
// ignores it. "[" is an ordinary character.
bool LikeMatch(std::string_view pattern, std::string_view text, char32_t escape) {
    // The decode buffers are reused per thread, so matching row after row does not allocate them
    // again; tokens is still allocated on each call.
    thread_local std::vector<char32_t> p, t;
    // Pattern and text are both lowered before decoding, which is how letter case is ignored;
    // LikeFunction lowers the escape character the same way, so it still equals its lowered form
    // in the pattern.
    Decode(Framework::ToLowerText(pattern), p);
    Decode(Framework::ToLowerText(text), t);
    // Both markers lie above every decoded value, stray bytes included, so a literal character
    // never matches as a wildcard.
    enum : char32_t { kAnyOne = 0xFFFFFFF0, kAnyRun = 0xFFFFFFF1 };
    std::vector<char32_t> tokens;
    tokens.reserve(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        // After the escape, the next character is taken literally, even "%" or "_". An escape at
        // the very end of the pattern has no follower and stays an ordinary character.
        if (escape && p[i] == escape && i + 1 < p.size()) tokens.push_back(p[++i]);
        else if (p[i] == '%') tokens.push_back(kAnyRun);
        else if (p[i] == '_') tokens.push_back(kAnyOne);
        else tokens.push_back(p[i]);
    }
    // A greedy match that backtracks to the last "%": starP is its token and starT the text
    // position it currently covers up to. Pattern "a%c" against "abcc": "a" matches, "%" is
    // recorded, "b" fails against "c", so "%" takes "b"; "c" matches, but a "c" is left over, so
    // "%" takes one more and the last "c" matches, giving true.
    std::size_t pi = 0, ti = 0, starP = std::string::npos, starT = 0;
    while (ti < t.size()) {
        if (pi < tokens.size() && tokens[pi] == kAnyRun) {
            starP = pi++;
            starT = ti;
        } else if (pi < tokens.size() && (tokens[pi] == kAnyOne || tokens[pi] == t[ti])) {
            ++pi;
            ++ti;
        } else if (starP != std::string::npos) {
            pi = starP + 1;
            ti = ++starT;
        } else {
            return false;
        }
    }
    while (pi < tokens.size() && tokens[pi] == kAnyRun) ++pi;
    return pi == tokens.size();
}

// Argument 0 is the pattern, argument 1 the text and an optional argument 2 the escape. Any NULL
// argument gives NULL, as an SQL LIKE does.
void LikeFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return sqlite3_result_null(context);
    auto text = [&](int i) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        // The text is fetched before its byte count, the order SQLite asks for. A null pointer, as
        // for an empty value, becomes "" so the view never points at null.
        return std::string_view(data ? data : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[i])));
    };
    char32_t escape = 0;
    if (argc == 3) {
        std::vector<char32_t> e;
        Decode(Framework::ToLowerText(text(2)), e);
        // The escape must decode to exactly one character: "" and "ab" both give this error.
        if (e.size() != 1) return sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        escape = e[0];
    }
    sqlite3_result_int(context, LikeMatch(text(0), text(1), escape) ? 1 : 0);
}

// --- one-value subqueries ---------------------------------------------------------

struct SingleValue {
    // SQLite zero-fills the aggregate context when it is first allocated, so rows starts at 0 and
    // value at null.
    sqlite3_int64 rows;
    sqlite3_value* value;
};

void SingleValueStep(sqlite3_context* context, int, sqlite3_value** argv) {
    auto* state = static_cast<SingleValue*>(sqlite3_aggregate_context(context, sizeof(SingleValue)));
    if (!state) return sqlite3_result_error_nomem(context);
    // Only the first row's value is copied; later rows are only counted. If the copy fails, value
    // stays null and the result is NULL.
    if (state->rows++ == 0) state->value = sqlite3_value_dup(argv[0]);
}

void SingleValueFinal(sqlite3_context* context) {
    // Asking with size 0 allocates nothing: state is null when no row arrived, and the result is
    // NULL.
    auto* state = static_cast<SingleValue*>(sqlite3_aggregate_context(context, 0));
    if (!state || state->rows == 0) return sqlite3_result_null(context);
    // Two or more rows make the statement fail with this message instead of picking one.
    if (state->rows > 1)
        sqlite3_result_error(context, "At most one record can be returned by this subquery", -1);
    else if (state->value)
        sqlite3_result_value(context, state->value);
    else
        sqlite3_result_null(context);
    // Reached on every path that had a state; sqlite3_result_value has copied the value by now,
    // and freeing a null value does nothing.
    sqlite3_value_free(state->value);
}

// --- files ------------------------------------------------------------------------

// Says what a file that is not a SQLite database is, or returns empty when it is one
// (or is empty).
std::string IdentifyForeignFile(const std::string& file) {
    // A file that cannot be read gives empty here, so the SQLite open afterwards reports the
    // problem.
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::array<char, 32> header{};
    in.read(header.data(), header.size());
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return {};
    // The SQLite header text is 15 characters plus a NUL, and all 16 bytes are compared.
    if (got >= 16 && std::memcmp(header.data(), "SQLite format 3", 16) == 0) return {};
    // "Standard Jet DB" and its NUL fill bytes 4 to 19; at least 21 bytes are needed because byte
    // 20 is read too. Zero there is reported as the Jet 3 format, anything else as Jet 4.
    if (got >= 21 && std::memcmp(header.data() + 4, "Standard Jet DB", 16) == 0) {
        const char* format = header[20] == 0 ? "Jet 3, Access 97" : "Jet 4, Access 2000-2003";
        return fmt::format("a Microsoft Jet database ({} format) of the original engine, not a SQLite database; "
                           "convert it to a SQLite project database first",
                           format);
    }
    if (got >= 20 && std::memcmp(header.data() + 4, "Standard ACE DB", 16) == 0)
        return "a Microsoft Access (ACE, .accdb) database, not a SQLite database; convert it to a SQLite project "
               "database first";
    return "not a SQLite database (unknown file format)";
}

// A SQLite file in WAL mode (header bytes 18 and 19 are 2).
bool IsWalFile(const std::string& file) {
    // A file that is missing, unreadable or shorter than 20 bytes is not taken as WAL.
    std::ifstream in(file, std::ios::binary);
    std::array<unsigned char, 20> header{};
    in.read(reinterpret_cast<char*>(header.data()), header.size());
    return in.gcount() == static_cast<std::streamsize>(header.size()) && header[18] == 2 && header[19] == 2;
}

const char* KindName(Schema::DatabaseKind kind) {
    return kind == Schema::DatabaseKind::Web ? "web project database" : "template project database";
}

// access() rather than the permission bits: it also knows read-only mounts and ACLs.
bool IsWritable(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

bool NonEmptyFileExists(const std::string& file) {
    std::error_code ec;
    // Any error, a missing file included, counts as no file.
    const auto size = std::filesystem::file_size(file, ec);
    return !ec && size > 0;
}

// A URI that opens file read-only as a file nobody changes while it is open: a WAL file
// in a read-only folder, where SQLite cannot make the shared-memory file it needs.
std::string ImmutableUri(const std::string& file) {
    // Escapes only "%", "?" and "#", which SQLite's URI parsing would read as an escape, the query
    // or a fragment: "/data/a#1.db" becomes "file:/data/a%231.db?immutable=1".
    std::string uri = "file:";
    for (const char c : file) {
        if (c == '%' || c == '?' || c == '#') uri += fmt::format("%{:02X}", static_cast<unsigned char>(c));
        else uri += c;
    }
    return uri + "?immutable=1";
}

// What a SQLite connection string sets: the file, the busy wait in milliseconds, whether to open
// read-only, and the project database kind to expect.
struct ConnectionOptions {
    std::string file;
    int busyTimeoutMs = kDefaultBusyTimeoutMs;
    bool readOnly = false;
    std::optional<Schema::DatabaseKind> kind; // the project database expected; none: any SQLite file
};

// Removes white space at both ends, as std::isspace sees it in the C locale.
std::string Trim(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    return std::string(text.substr(b, e - b));
}

// Text without any "=" is a bare file name. Otherwise it is "key=value;" pairs whose keys ignore
// letter case. A value in double quotes may hold ";" and writes a quote as "". Data
// Source="/x/a;b.db";Read Only=1 gives the file /x/a;b.db opened read-only. A key given twice
// keeps its last value.
ConnectionOptions ParseConnectionString(const CString& text) {
    ConnectionOptions options;
    const std::string_view s = text.view();
    if (s.find('=') == std::string_view::npos) { // a bare file name
        options.file = Trim(s);
        return options;
    }
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t eq = s.find('=', i);
        // Text left after the last ";" without an "=" is malformed unless it is blank; messages
        // show the string redacted.
        if (eq == std::string_view::npos) {
            if (!Trim(s.substr(i)).empty())
                throw DatabaseException(
                    CString(fmt::format("Malformed connection string '{}'", RedactConnectionString(text).view())));
            break;
        }
        const std::string key = Trim(s.substr(i, eq - i));
        std::size_t j = eq + 1;
        while (j < s.size() && s[j] == ' ') ++j;
        std::string value;
        if (j < s.size() && s[j] == '"') {
            for (++j;; ++j) {
                // A quote that is never closed makes the string malformed.
                if (j >= s.size())
                    throw DatabaseException(
                        CString(fmt::format("Malformed connection string '{}'", RedactConnectionString(text).view())));
                if (s[j] == '"') {
                    if (j + 1 < s.size() && s[j + 1] == '"') { value += '"'; ++j; continue; }
                    ++j;
                    break;
                }
                value += s[j];
            }
            // Anything between the closing quote and the next ";" is skipped.
            const std::size_t semi = s.find(';', j);
            i = semi == std::string_view::npos ? s.size() : semi + 1;
        } else {
            const std::size_t semi = s.find(';', j);
            // An unquoted value runs to the next ";" or the end and is trimmed.
            value = Trim(s.substr(j, (semi == std::string_view::npos ? s.size() : semi) - j));
            i = semi == std::string_view::npos ? s.size() : semi + 1;
        }
        const CString k(key);
        if (k.CompareNoCase("Data Source") == 0) {
            options.file = value;
        } else if (k.CompareNoCase("Busy Timeout") == 0) {
            try {
                // std::stoi takes the leading number: "250ms" gives 250. Text without a leading
                // number, or a number too large for an int, gives this exception.
                options.busyTimeoutMs = std::stoi(value);
            } catch (...) {
                throw DatabaseException(CString(fmt::format("Busy Timeout '{}' is not a number", value)));
            }
        } else if (k.CompareNoCase("Read Only") == 0) {
            // Only "true" in any letter case or "1" opens read-only; "yes" or any other value does
            // not.
            options.readOnly = CString(value).CompareNoCase("true") == 0 || value == "1";
        } else if (k.CompareNoCase("Project Kind") == 0) {
            // An empty Project Kind leaves the kind unset, so any SQLite file is accepted.
            if (CString(value).CompareNoCase("Web") == 0) options.kind = Schema::DatabaseKind::Web;
            else if (CString(value).CompareNoCase("Template") == 0) options.kind = Schema::DatabaseKind::Template;
            else if (!value.empty())
                throw DatabaseException(
                    CString(fmt::format("Project Kind '{}' is neither 'Web' nor 'Template'", value)));
        }
        // Other keys (Provider, ...) belong to other engines and are ignored.
    }
    return options;
}

} // namespace

namespace Detail {

// Opens a handle and prepares it for this data layer. The file is only created when create is set
// and the handle is writable. On any failure the handle is closed before the DatabaseException is
// thrown, so the caller gets a working handle or none.
sqlite3* OpenHandle(const std::string& file, bool create, bool readOnly, int busyTimeoutMs, bool immutable) {
    sqlite3* db = nullptr;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (create && !readOnly) flags |= SQLITE_OPEN_CREATE;
    flags |= SQLITE_OPEN_NOMUTEX; // one thread at a time per connection
    if (immutable) flags |= SQLITE_OPEN_URI;
    const std::string name = immutable ? ImmutableUri(file) : file;
    // SQLite can hand back a handle even when opening fails; it is closed here, and closing a null
    // handle does nothing.
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        CString message(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseException(CString(fmt::format("Cannot open the database '{}': {}", file, message.view())));
    }
    // Later error codes carry their extended form; the check below masks them with 0xFF to recover
    // the primary code.
    sqlite3_extended_result_codes(db, 1);
    // A misspelt column in double quotes must fail, not turn into a text constant.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // Deterministic functions may be used in indexes and constraints; innocuous ones may run from
    // views and triggers when SQLite's trusted_schema setting is off.
    const int textFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    // Each registration runs only while every earlier step succeeded, so rc holds the first
    // failure.
    rc = sqlite3_create_collation(db, Schema::NoCaseCollation, SQLITE_UTF8, nullptr, NoCaseCollation);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, JetSqlTranslator::LikeFunction, 2, textFlags, nullptr, LikeFunction, nullptr,
                                     nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, JetSqlTranslator::LikeFunction, 3, textFlags, nullptr, LikeFunction, nullptr,
                                     nullptr);
    // The one-value aggregate is not marked deterministic.
    if (rc == SQLITE_OK)
        rc = sqlite3_create_function(db, JetSqlTranslator::SingleValueFunction, 1, SQLITE_UTF8 | SQLITE_INNOCUOUS,
                                     nullptr, nullptr, SingleValueStep, SingleValueFinal);
    // Durable commits that survive a crash or power cut. The journal mode is the file's
    // own (new project databases are made in WAL mode): opening writes nothing.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    // Reading the schema here makes a damaged or encrypted file fail at Open.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        CString message(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        // A file SQLite does not take as a database gets its own message instead of the general
        // one.
        if ((rc & 0xFF) == SQLITE_NOTADB)
            throw DatabaseException(CString(fmt::format("'{}' is not a SQLite database: {}", file, message.view())));
        throw DatabaseException(CString(fmt::format("Cannot open the database '{}': {}", file, message.view())));
    }
    return db;
}

} // namespace Detail

const CString DataConnection::EmptyString;

// Appends the kind to the plain string, for example "Data Source=/x/site.db;Project Kind=Web;".
CString GenerateJetConnectionString(const CString& databaseFile, Schema::DatabaseKind kind) {
    return GenerateJetConnectionString(databaseFile) +
           (kind == Schema::DatabaseKind::Web ? "Project Kind=Web;" : "Project Kind=Template;");
}

// The name is quoted when it holds ";" or a quote, or begins or ends with a blank, which the
// parser would otherwise split on or trim away; a quote inside is doubled. a"b.db becomes Data
// Source="a""b.db";, which ParseConnectionString reads back as a"b.db.
CString GenerateJetConnectionString(const CString& databaseFile) {
    std::string file = databaseFile.str();
    if (file.find_first_of(";\"") != std::string::npos || (!file.empty() && (file.front() == ' ' || file.back() == ' '))) {
        std::string quoted = "\"";
        for (const char c : file) {
            quoted += c;
            if (c == '"') quoted += '"';
        }
        file = quoted + "\"";
    }
    return CString("Data Source=" + file + ";");
}

DataConnection::DataConnection() = default;
DataConnection::~DataConnection() = default;

// Close runs first and m_state is set only at the very end, so a failed Open leaves the connection
// closed. user and password are not used. A server connection string skips every file check below.
void DataConnection::Open(const CString& connectionString, const CString& /*user*/, const CString& /*password*/) {
    Close();
    if (IsServerConnectionString(connectionString)) {
        // The engine upgrades a server database of an older schema (ServerSchema::Upgrade).
        m_state = std::make_shared<Detail::ConnectionState>(
            std::make_unique<Detail::ServerEngine>(ParseServerConnectionString(connectionString)));
        return;
    }
    const ConnectionOptions options = ParseConnectionString(connectionString);
    const std::string& file = options.file;
    if (file.empty())
        throw DatabaseException(CString(fmt::format("The connection string '{}' names no database file",
                                                    RedactConnectionString(connectionString).view())));
    // Everything about the file is checked before SQLite may write to it.
    std::error_code ec;
    // A missing path, a folder and an error all count as "does not exist".
    if (!std::filesystem::is_regular_file(file, ec))
        throw DatabaseException(CString(fmt::format("The database file '{}' does not exist", file)));
    // An empty file is only refused when a project kind is expected.
    if (options.kind && std::filesystem::file_size(file, ec) == 0 && !ec)
        throw DatabaseException(
            CString(fmt::format("'{}' is an empty file, not a {}", file, KindName(*options.kind))));
    const std::string foreign = IdentifyForeignFile(file);
    if (!foreign.empty()) throw DatabaseException(CString(fmt::format("'{}' is {}", file, foreign)));

    // A file or folder that cannot be written opens read-only: reading works, a change
    // fails saying the file is read-only.
    std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (folder.empty()) folder = ".";
    const bool folderWritable = IsWritable(folder);
    // Read-only also when the folder cannot be written, since SQLite keeps its journal or WAL
    // files next to the database.
    const bool readOnly = options.readOnly || !IsWritable(file) || !folderWritable;
    bool immutable = false;
    // Immutable mode is used only for a WAL file in a read-only folder that has no shared-memory
    // file yet. Pending changes in a non-empty "-wal" file would be ignored in that mode, so the
    // open is refused instead.
    if (readOnly && !folderWritable && IsWalFile(file) && !std::filesystem::exists(file + "-shm", ec)) {
        if (NonEmptyFileExists(file + "-wal"))
            throw DatabaseException(CString(fmt::format(
                "'{}' cannot be read: its folder is read-only and changes not yet merged into it wait in '{}-wal'; "
                "open it once where it can be written",
                file, file)));
        immutable = true;
    }

    // Checked before opening, so it tells whether the "-wal" file already held changes when this
    // connection started.
    const bool pendingWal = NonEmptyFileExists(file + "-wal");
    sqlite3* db = Detail::OpenHandle(file, false, readOnly, options.busyTimeoutMs, immutable);
    auto state = std::make_shared<Detail::ConnectionState>(db, file, options.busyTimeoutMs);
    try {
        Detail::CheckDatabaseKind(*state, options.kind);
    } catch (...) {
        // Closing would merge another program's pending changes into its file.
        if (pendingWal) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        throw;
    }
    // The schema is upgraded only after the kind check has passed.
    Detail::UpgradeSchema(*state);
    m_state = std::move(state);
}

void DataConnection::Close() { m_state.reset(); }

// Every member that needs an open connection goes through State(), so a closed connection throws
// instead of dereferencing a null state.
Detail::ConnectionState& DataConnection::State() const {
    if (!m_state) throw DatabaseException("The database connection is not open");
    return *m_state;
}

DataRecordset DataConnection::Execute(const CString& sql) {
    DataRecordset result;
    result.Open(*this, sql);
    return result;
}

// State() runs first, so a closed connection throws before m_state is used. The guard gets the
// shared state, the depth just reached and the transaction's id.
DataTransactionGuard DataConnection::BeginTransaction() {
    const std::uint64_t id = State().BeginTransaction();
    return DataTransactionGuard(m_state, m_state->TransactionDepth(), id);
}

// A closed connection gives 0 instead of throwing, unlike GetRecordsAffected.
int DataConnection::GetTransactionDepth() const { return m_state ? m_state->TransactionDepth() : 0; }

long DataConnection::GetRecordsAffected() const { return State().RecordsAffected(); }

bool DataConnection::IsReadOnly() const {
    // A server connection has no SQLite handle and reports false.
    return m_state && m_state->Db() && sqlite3_db_readonly(m_state->Db(), "main") == 1;
}

bool DataConnection::IsOnServer() const { return m_state && m_state->Server(); }

// Returns the problems found; an empty list means none. SQLite reports a sound file as the single
// row "ok", which is dropped.
std::vector<CString> DataConnection::CheckIntegrity() {
    Detail::ConnectionState& state = State();
    // The server checks its own storage; what can differ there is the schema's shape.
    if (state.Server()) return ServerSchema::CheckDatabase(state.Server()->Session());
    const char* sql = "PRAGMA integrity_check";
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(state.Db(), sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) state.ThrowError(rc, sql);
    std::vector<CString> problems;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        problems.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) {
        // The exception is built first and the statement finalized before it is thrown, so a
        // failed step does not leave the statement open.
        DatabaseException error = state.Error(rc, sql);
        sqlite3_finalize(stmt);
        throw error;
    }
    sqlite3_finalize(stmt);
    if (problems.size() == 1 && problems.front() == "ok") problems.clear();
    return problems;
}

// Empty for a closed connection and for a server connection.
CString DataConnection::GetDatabaseFile() const {
    return m_state && !m_state->Server() ? CString(m_state->File()) : CString();
}

// Throws while the connection is closed, like every member that goes through State().
CString DataConnection::TranslateSql(const CString& jetSql) const {
    return CString(State().TranslateForDiagnostics(jetSql.view()));
}

// Does nothing while the connection is closed.
void DataConnection::ClearStatementCache() {
    if (m_state) m_state->ClearStatementCache();
}

} // namespace Kavo::Data

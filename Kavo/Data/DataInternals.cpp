/*
 * Backs the data layer's connections: it sorts declared column types into kinds, indexes result
 * columns by case-insensitive name, and caches translated and prepared statements and table
 * descriptions per connection. A caller's statement goes through Prepare for a file database or
 * RunOnServer for a server. A text that matches a remembered template reuses its cache entry; any
 * other text is parameterized, and its shape is looked up or translated; then the constants are
 * bound or sent as parameters. Statements handed out by Checkout must come back through Release,
 * and a cleared cache retires entries still in use until then. Transactions are a stack of ids,
 * one per nesting level, with savepoints for the inner levels.
 */
#include "Kavo/Data/DataInternals.h"

#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/ServerEngine.h"
#include "Kavo/System/Diagnostics/Debug.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace Kavo::Data::Detail {
namespace {

// Statement shapes kept prepared per connection; the least recently used go first.
constexpr std::size_t kMaxCachedStatements = 400;
// Record sets opened for update, and the INSERT and UPDATE texts of stores: fewer shapes,
// but a long session can make any number of them.
constexpr std::size_t kMaxCachedUpdateStatements = 100;
// Caps m_internalStatements, the exact-text statements of PrepareInternal.
constexpr std::size_t kMaxCachedWriteStatements = 200;
// Names asked for that name no table: any text can be one, so they are forgotten in bulk.
constexpr std::size_t kMaxMissingTables = 64;
// Prepared copies kept per shape (nested record sets over the same statement).
constexpr std::size_t kMaxIdlePerStatement = 4;
// Recent statement texts whose shape is found by comparing texts; a text is compared
// with each, so they are few.
constexpr std::size_t kMaxTemplates = 16;

// Only ASCII a-z change. Every other byte, including each byte of a multi-byte UTF-8 character,
// comes back unchanged.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A plain substring test. The text is already upper-cased, so part must be upper case too.
bool Contains(const std::string& upper, const char* part) { return upper.find(part) != std::string::npos; }

// Builds the column list from firstColumn on, so columns before it are left out of the shape.
// Update statements pass 1. A column with no name gets "", and Index() then builds the name
// lookup.
std::shared_ptr<const ResultShape> ShapeOf(sqlite3_stmt* stmt, int firstColumn) {
    auto shape = std::make_shared<ResultShape>();
    const int count = sqlite3_column_count(stmt);
    for (int i = firstColumn; i < count; ++i) {
        ResultColumn column;
        const char* name = sqlite3_column_name(stmt, i);
        column.name = name ? name : "";
        column.kind = KindOfDeclaredType(sqlite3_column_decltype(stmt, i));
        if (const char* table = sqlite3_column_table_name(stmt, i)) column.table = table;
        if (const char* origin = sqlite3_column_origin_name(stmt, i)) column.origin = origin;
        shape->columns.push_back(std::move(column));
    }
    shape->Index();
    return shape;
}

} // namespace

// Order matters because the tests are substring matches. "LONGTEXT" holds both "TEXT" and "LONG",
// and it is Text only because the text test runs before the integer one. "DATETIME" and
// "TIMESTAMP" give Date, "BIGINT" gives Integer, and "DECIMAL(10,2)" gives Real. A null or empty
// type, or one matching nothing, gives Any.
ColumnKind KindOfDeclaredType(const char* declaredType) {
    if (!declaredType || !*declaredType) return ColumnKind::Any;
    std::string upper(declaredType);
    for (char& c : upper) c = Upper(c);
    if (Contains(upper, "BOOL") || Contains(upper, "YESNO") || Contains(upper, "BIT")) return ColumnKind::Bool;
    if (Contains(upper, "DATE") || Contains(upper, "TIME")) return ColumnKind::Date;
    if (Contains(upper, "CHAR") || Contains(upper, "TEXT") || Contains(upper, "CLOB") || Contains(upper, "MEMO"))
        return ColumnKind::Text;
    if (Contains(upper, "INT") || Contains(upper, "LONG") || Contains(upper, "COUNTER")) return ColumnKind::Integer;
    if (Contains(upper, "REAL") || Contains(upper, "FLOA") || Contains(upper, "DOUB") || Contains(upper, "NUM") ||
        Contains(upper, "DEC") || Contains(upper, "CURRENCY"))
        return ColumnKind::Real;
    return ColumnKind::Any;
}

// Reads the digits between '(' and ')', skipping spaces: "VARCHAR( 50 )" gives 50. No '(' or any
// other character inside gives 0. A missing ')' uses the digits up to the end of the text.
int DeclaredTextSize(const char* declaredType) {
    if (!declaredType) return 0;
    const char* open = std::strchr(declaredType, '(');
    if (!open) return 0;
    int size = 0;
    for (const char* p = open + 1; *p && *p != ')'; ++p) {
        if (*p == ' ') continue;
        if (*p < '0' || *p > '9') return 0;
        size = size * 10 + (*p - '0');
        if (size > 1000000000) return 0;
    }
    return size;
}

// The value DataField::GetDefinedSize reports. A text column uses its declared size, so
// "VARCHAR(50)" gives 50 and a plain "TEXT" gives kUnlimitedTextSize. The other kinds have fixed
// sizes, and Any gives 0.
long DefinedSize(ColumnKind kind, int declaredTextSize) {
    switch (kind) {
    case ColumnKind::Text: return declaredTextSize > 0 ? declaredTextSize : kUnlimitedTextSize;
    case ColumnKind::Integer: return 4;
    case ColumnKind::Bool: return 2;
    case ColumnKind::Date:
    case ColumnKind::Real: return 8;
    case ColumnKind::Any: break;
    }
    return 0;
}

// Hashes names in 8-byte words without regard to letter case. The fold also merges some non-letter
// bytes, for example '@' with '`', but NameEqual still tells them apart. This hash and NameEqual
// must agree: names NameEqual calls equal differ only in letter case, so they hash the same here.
std::size_t FoldedHash(std::string_view name) noexcept {
    // Setting bit 5 of every byte maps 'A'-'Z' onto 'a'-'z'.
    constexpr std::uint64_t kFold = 0x2020202020202020ull;
    // Seeding with the length keeps names apart when they would otherwise collide through the
    // zero-filled last word.
    std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ name.size();
    const char* p = name.data();
    std::size_t left = name.size();
    for (; left >= 8; p += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ (word | kFold)) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 29;
    }
    // The last 1 to 7 bytes are copied into a zeroed word, so bytes past the name never take part.
    if (left) {
        std::uint64_t word = 0;
        std::memcpy(&word, p, left);
        hash = (hash ^ (word | kFold)) * 0xBF58476D1CE4E5B9ull;
        hash ^= hash >> 29;
    }
    // The table slot is hash & m_mask, which uses only the low bits, so the high bits are mixed
    // down into them.
    hash *= 0x94D049BB133111EBull;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

std::size_t NameHash::operator()(std::string_view name) const noexcept { return FoldedHash(name); }

// Compares ASCII case-insensitively, after a byte-exact test that settles the usual case. Names of
// different lengths are never equal.
bool NameEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    if (a.size() != b.size()) return false;
    if (std::memcmp(a.data(), b.data(), a.size()) == 0) return true; // callers mostly spell names as declared
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i])) return false;
    return true;
}

// Builds a linear-probing table of column indexes. The size is a power of two, at least 8 and at
// least twice the column count, so it is at most half full and a probe always reaches an empty
// slot. For example, 5 columns give 10, so the size is 16 and the mask 15. names and kinds run
// parallel to columns.
void ResultShape::Index() {
    names.clear();
    kinds.clear();
    std::size_t size = 8;
    while (size < columns.size() * 2) size *= 2;
    m_slots.assign(size, -1);
    m_mask = size - 1;
    const NameEqual equal;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::string_view name = columns[i].name;
        kinds.push_back(columns[i].kind);
        std::size_t slot = FoldedHash(name) & m_mask;
        bool shadowed = false;
        // Walks from the hashed slot to the next empty one, stopping early if an earlier column
        // already holds this name.
        for (; m_slots[slot] >= 0; slot = (slot + 1) & m_mask)
            if (equal(columns[static_cast<std::size_t>(m_slots[slot])].name, name)) {
                shadowed = true;
                break;
            }
        // A later column with the same name, in any letter case, gets an empty name and no slot,
        // so a lookup by that name finds the first such column.
        if (shadowed) {
            names.emplace_back();
        } else {
            m_slots[slot] = static_cast<int>(i);
            names.emplace_back(name);
        }
    }
}

// Probes as Index laid out and returns the column's index, or -1 before Index has run or when no
// column has the name. On a hit, guess becomes the next column, wrapping to 0 after the last, as
// CursorHead::Expected advances it. Only unshadowed names have slots, so names[index] is never the
// empty view.
int ResultShape::FindByHash(std::string_view name, int& guess) const {
    if (m_slots.empty()) return -1;
    const NameEqual equal;
    for (std::size_t slot = FoldedHash(name) & m_mask;; slot = (slot + 1) & m_mask) {
        const int index = m_slots[slot];
        if (index < 0) return -1;
        if (equal(names[static_cast<std::size_t>(index)], name)) {
            guess = static_cast<std::size_t>(index) + 1 < names.size() ? index + 1 : 0;
            return index;
        }
    }
}

// ---------------------------------------------------------------------------------

ConnectionState::ConnectionState(sqlite3* db, std::string file, int busyTimeoutMs)
    : m_db(db), m_file(std::move(file)), m_busyTimeoutMs(busyTimeoutMs) {}

// The server's described address stands in for the file name in error messages.
ConnectionState::ConnectionState(std::unique_ptr<ServerEngine> server)
    : m_db(nullptr), m_server(std::move(server)), m_file(m_server->Address().Describe().str()), m_busyTimeoutMs(0) {
    // A lost connection took the open transactions with it: their guards find them ended.
    m_server->SetLostHandler([this] { m_transactions.clear(); });
}

// ClearStatementCache finalizes the idle statements and empties the maps, keeping entries still in
// use in m_retired. sqlite3_close_v2 leaves closing to the engine until any remaining statements
// are finalized.
ConnectionState::~ConnectionState() {
    ClearStatementCache();
    for (auto* map : {&m_statements, &m_updateStatements, &m_internalStatements})
        for (auto& [key, entry] : *map)
            for (sqlite3_stmt* stmt : entry->idle) sqlite3_finalize(stmt);
    for (auto& entry : m_retired)
        for (sqlite3_stmt* stmt : entry->idle) sqlite3_finalize(stmt);
    // A server rolls back what a closed connection left open.
    if (!m_transactions.empty() && m_db) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (m_db) sqlite3_close_v2(m_db);
}

// rc & 0xFF takes the primary code out of an extended one. A busy or locked database gets the wait
// that was allowed, and a read-only one gets the file name. The exception carries the extended
// code when the engine has one, else rc.
DatabaseException ConnectionState::Error(int rc, std::string_view sql) const {
    CString message(sqlite3_errmsg(m_db));
    const int code = sqlite3_extended_errcode(m_db);
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
        message = CString(fmt::format("{} (another connection holds the database; waited {} ms)", message.view(),
                                      m_busyTimeoutMs));
    else if ((rc & 0xFF) == SQLITE_READONLY)
        message = CString(fmt::format("'{}' is read-only and cannot be changed ({})", m_file, message.view()));
    return DatabaseException(message, CString(sql), code ? code : rc);
}

void ConnectionState::ThrowError(int rc, std::string_view sql) const { throw Error(rc, sql); }

// The engine allocates the error text, so it is freed with sqlite3_free after being copied into
// message. The same busy and read-only wording as Error is added, but a locked database is not
// reworded here.
void ConnectionState::Exec(const char* sql) {
    if (m_server) return m_server->Exec(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        CString message(error ? error : sqlite3_errstr(rc));
        sqlite3_free(error);
        if ((rc & 0xFF) == SQLITE_BUSY)
            message = CString(fmt::format("{} (another connection holds the database; waited {} ms)",
                                          message.view(), m_busyTimeoutMs));
        else if ((rc & 0xFF) == SQLITE_READONLY)
            message = CString(fmt::format("'{}' is read-only and cannot be changed ({})", m_file, message.view()));
        throw DatabaseException(message, CString(sql), rc);
    }
}

// Hands out the most recently returned idle copy of the entry, or prepares a new one. Either way
// inUse and lastUse go up, so each successful Checkout must be matched by one Release. Preparing
// can fail on the engine's error, on an empty text, or on trailing text: "SELECT 1; " passes,
// while "SELECT 1; DELETE FROM T" throws.
PreparedCall ConnectionState::Checkout(CachedStatement& entry, std::string_view jetSqlForErrors) {
    PreparedCall call;
    call.entry = &entry;
    if (!entry.idle.empty()) {
        call.stmt = entry.idle.back();
        entry.idle.pop_back();
    } else {
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(m_db, entry.sql.c_str(), static_cast<int>(entry.sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &call.stmt, &tail);
        if (rc != SQLITE_OK) {
            // The statement may be null here, and finalizing a null statement does nothing.
            sqlite3_finalize(call.stmt);
            ThrowError(rc, jetSqlForErrors);
        }
        // The engine returns no statement for text holding only white space or comments.
        if (!call.stmt) throw DatabaseException("The statement is empty", CString(jetSqlForErrors), SQLITE_MISUSE);
        // The engine prepares one statement and points past it: anything left but ";" and
        // white space would silently not run, so the statement would mean less than it says.
        const std::string_view rest(tail, static_cast<std::size_t>(entry.sql.data() + entry.sql.size() - tail));
        if (rest.find_first_not_of("; \t\r\n\f\v") != std::string_view::npos) {
            sqlite3_finalize(call.stmt);
            call.stmt = nullptr;
            throw DatabaseException("Only one statement may be run at a time; text is left after the first",
                                    CString(jetSqlForErrors), SQLITE_MISUSE);
        }
    }
    ++entry.inUse;
    entry.lastUse = ++m_useCounter;
    return call;
}

// Runs only once the map has reached limit, and drops at most a quarter of the limit among entries
// not in use, oldest lastUse first. With limit 400 and 390 idle entries, 100 are dropped. Entries
// in use are never dropped, so the map can grow past the limit.
void ConnectionState::EvictIfFull(StatementMap& map, std::size_t limit) {
    if (map.size() < limit) return;
    std::vector<std::pair<std::uint64_t, const std::string*>> idle;
    for (auto& [key, entry] : map)
        if (entry->inUse == 0) idle.emplace_back(entry->lastUse, &key);
    std::sort(idle.begin(), idle.end());
    const std::size_t drop = std::min(idle.size(), limit / 4);
    // Keys are copied first because idle holds pointers to the map's own keys, which erase
    // destroys.
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < drop; ++i) keys.push_back(*idle[i].second);
    // Templates are only remembered for m_statements entries, so other maps can evict without
    // touching them.
    if (drop && &map == &m_statements) m_templates.clear(); // they may point at the dropped entries
    for (const std::string& key : keys) {
        auto it = map.find(key);
        for (sqlite3_stmt* stmt : it->second->idle) sqlite3_finalize(stmt);
        map.erase(it);
    }
}

// MatchConstants compares the text with each remembered template and, on a match, writes its
// constants into m_scratch.literals. The callers pass m_scratch.kind as kind, so m_scratch is then
// complete. The match moves to the front, keeping the list in most-recently-used order.
CachedStatement* ConnectionState::FindByTemplate(std::string_view jetSql, JetSqlTranslator::StatementKind& kind) {
    for (std::size_t i = 0; i < m_templates.size(); ++i) {
        const StatementTemplate& model = *m_templates[i];
        if (!JetSqlTranslator::MatchConstants(jetSql, model.text, model.literals, m_scratch.literals)) continue;
        kind = model.kind;
        CachedStatement* entry = model.entry;
        std::rotate(m_templates.begin(), m_templates.begin() + static_cast<std::ptrdiff_t>(i),
                    m_templates.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return entry;
    }
    return nullptr;
}

// Keeps a raw pointer to the entry. EvictIfFull and ClearStatementCache empty the list whenever
// such entries can go, so the pointers stay valid while they are listed.
void ConnectionState::RememberTemplate(std::string_view jetSql, const JetSqlTranslator::Parameterized& p,
                                       CachedStatement& entry) {
    // A definition changes the schema, which drops every statement anyway.
    if (p.kind == JetSqlTranslator::StatementKind::Definition) return;
    std::unique_ptr<StatementTemplate> model;
    // At kMaxTemplates the last, least recently used template is overwritten and moved to the
    // front.
    if (m_templates.size() >= kMaxTemplates) {
        model = std::move(m_templates.back()); // reuse the least recently used
        m_templates.pop_back();
    } else {
        model = std::make_unique<StatementTemplate>();
    }
    model->text.assign(jetSql);
    model->literals = p.literals;
    model->kind = p.kind;
    model->entry = &entry;
    m_templates.insert(m_templates.begin(), std::move(model));
}

// Record sets for update skip templates and use their own map. Parameterize turns the constants
// into parameters, so "WHERE id = 1" and "WHERE id = 2" share one shape, one translation and one
// prepared statement. p aliases m_scratch, so its literals hold this call's constants until they
// are bound.
PreparedCall ConnectionState::Prepare(std::string_view jetSql, bool forUpdate,
                                      JetSqlTranslator::StatementKind* kind) {
    JetSqlTranslator::Parameterized& p = m_scratch;
    CachedStatement* found = forUpdate ? nullptr : FindByTemplate(jetSql, p.kind);
    const bool matched = found != nullptr;
    if (!found) {
        JetSqlTranslator::Parameterize(jetSql, p);
        auto& map = forUpdate ? m_updateStatements : m_statements;
        auto it = map.find(p.shape);
        if (it == map.end()) {
            EvictIfFull(map, forUpdate ? kMaxCachedUpdateStatements : kMaxCachedStatements);
            auto entry = std::make_unique<CachedStatement>();
            entry->key = p.shape;
            try {
                // Translation errors are reported with the caller's text rather than the
                // translated one.
                entry->sql = JetSqlTranslator::Translate(p.shape, p.kind, *this, forUpdate);
            } catch (const DatabaseException& e) {
                // Report the statement as the caller wrote it.
                throw DatabaseException(e.GetEngineMessage(), CString(jetSql), 0);
            }
            it = map.emplace(p.shape, std::move(entry)).first;
        }
        found = it->second.get();
    }
    if (kind) *kind = p.kind;
    CachedStatement& entry = *found;
    PreparedCall call = Checkout(entry, jetSql);
    // The shape is taken once per entry, from its first prepared statement. For update the first
    // result column is left out.
    if (!entry.shape) entry.shape = ShapeOf(call.stmt, forUpdate ? 1 : 0);
    const int expected = sqlite3_bind_parameter_count(call.stmt);
    // Each failure after Checkout calls Release first, so inUse stays balanced.
    if (expected != static_cast<int>(p.literals.size())) {
        Release(call);
        throw DatabaseException("The statement's constants do not match its parameters", CString(jetSql),
                                SQLITE_RANGE);
    }
    int index = 0;
    for (const SqlLiteral& literal : p.literals) {
        ++index;
        int rc = SQLITE_OK;
        switch (literal.kind) {
        case SqlLiteral::Kind::Integer: rc = sqlite3_bind_int64(call.stmt, index, literal.integer); break;
        case SqlLiteral::Kind::Real: rc = sqlite3_bind_double(call.stmt, index, literal.real); break;
        case SqlLiteral::Kind::Text:
            // IsAscii is a quick pass for the common case; only non-ASCII text is scanned for its
            // first invalid byte.
            if (const std::size_t bad = IsAscii(literal.text) ? std::string_view::npos
                                                               : StringHelper::FindInvalidUtf8(literal.text);
                bad != std::string_view::npos) {
                Release(call);
                throw DatabaseException(
                    CString(fmt::format("Text constant {} of the statement is not valid UTF-8 (byte 0x{:02X} at "
                                        "offset {})",
                                        index, static_cast<unsigned>(static_cast<unsigned char>(literal.text[bad])),
                                        bad)),
                    CString(jetSql), 0);
            }
            // SQLITE_TRANSIENT makes the engine copy the text, so the scratch literal can be
            // reused by the next call.
            rc = sqlite3_bind_text(call.stmt, index, literal.text.data(), static_cast<int>(literal.text.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK) {
            Release(call);
            ThrowError(rc, jetSql);
        }
    }
    // A template is remembered only after every constant was bound, so a failing text is never
    // matched later.
    if (!matched && !forUpdate) RememberTemplate(jetSql, p, entry);
    return call;
}

// Returns the table's follow-up identity statement when a translated INSERT writes the table's
// auto-number, else an empty string. An insert with no column list writes every column. Otherwise
// the quoted names in the list are compared case-insensitively with the rowIdAlias column's name:
// for INSERT INTO "T" ("ID", "Name") with ID as that column, the statement is returned.
std::string ConnectionState::FollowIdentityOf(const std::string& serverSql) {
    // INSERT INTO "T" [("a", "b", ...)] ...: does it write T's auto-number?
    constexpr std::string_view kInsert = "INSERT INTO \"";
    if (serverSql.size() <= kInsert.size() || !NameEqual()(serverSql.substr(0, kInsert.size()), kInsert)) return {};
    const std::size_t nameEnd = serverSql.find('"', kInsert.size());
    if (nameEnd == std::string::npos) return {};
    const auto table = FindTable(serverSql.substr(kInsert.size(), nameEnd - kInsert.size()));
    if (!table || table->followIdentitySql.empty()) return {};
    std::size_t at = nameEnd + 1;
    while (at < serverSql.size() && serverSql[at] == ' ') ++at;
    if (at >= serverSql.size() || serverSql[at] != '(') return table->followIdentitySql; // every column
    const std::size_t close = serverSql.find(')', at);
    const std::string key = "\"" + table->columns[static_cast<std::size_t>(table->rowIdAlias)].name + "\"";
    // Each step finds the closing quote of the current name, then the next opening quote. Names at
    // or after the ')' end the scan.
    for (std::size_t p = serverSql.find('"', at); p != std::string::npos && p < close;
         p = serverSql.find('"', serverSql.find('"', p + 1) + 1)) {
        const std::size_t end = serverSql.find('"', p + 1);
        if (end == std::string::npos) break;
        if (NameEqual()(std::string_view(serverSql).substr(p, end - p + 1), key)) return table->followIdentitySql;
    }
    return {};
}

// Follows the same cache path as Prepare, but translates into PostgreSQL text and prepares nothing
// locally. entry is set to the cache entry used.
ServerResult ConnectionState::RunOnServer(std::string_view jetSql, bool forUpdate,
                                          JetSqlTranslator::StatementKind* kind, CachedStatement*& entry) {
    JetSqlTranslator::Parameterized& p = m_scratch;
    CachedStatement* found = forUpdate ? nullptr : FindByTemplate(jetSql, p.kind);
    const bool matched = found != nullptr;
    if (!found) {
        JetSqlTranslator::Parameterize(jetSql, p);
        auto& map = forUpdate ? m_updateStatements : m_statements;
        auto it = map.find(p.shape);
        if (it == map.end()) {
            EvictIfFull(map, forUpdate ? kMaxCachedUpdateStatements : kMaxCachedStatements);
            auto made = std::make_unique<CachedStatement>();
            made->key = p.shape;
            try {
                made->sql = JetSqlTranslator::Translate(p.shape, p.kind, *this, forUpdate,
                                                        JetSqlTranslator::Dialect::PostgreSQL);
            } catch (const DatabaseException& e) {
                throw DatabaseException(e.GetEngineMessage(), CString(jetSql), 0);
            }
            made->followIdentitySql = FollowIdentityOf(made->sql);
            it = map.emplace(p.shape, std::move(made)).first;
        }
        found = it->second.get();
    }
    if (kind) *kind = p.kind;
    entry = found;
    // Whole numbers as integer (bigint beyond its range) and other numbers as double
    // precision; a text's type is the one the statement needs there.
    std::vector<ServerParameter> parameters;
    parameters.reserve(p.literals.size());
    int index = 0;
    for (const SqlLiteral& literal : p.literals) {
        ++index;
        ServerParameter& parameter = parameters.emplace_back();
        switch (literal.kind) {
        case SqlLiteral::Kind::Integer:
            parameter.text = std::to_string(literal.integer);
            // 3000000000 is outside the 32-bit range, so it is sent as 20; 42 is sent as 23. Reals
            // use 701, matching the comment above.
            parameter.type = literal.integer >= INT32_MIN && literal.integer <= INT32_MAX ? 23 : 20;
            break;
        case SqlLiteral::Kind::Real:
            // fmt's default formatting gives the shortest text that reads back as the same double.
            parameter.text = fmt::format("{}", literal.real);
            parameter.type = 701;
            break;
        case SqlLiteral::Kind::Text:
            if (const std::size_t bad = IsAscii(literal.text) ? std::string_view::npos
                                                               : StringHelper::FindInvalidUtf8(literal.text);
                bad != std::string_view::npos)
                throw DatabaseException(
                    CString(fmt::format("Text constant {} of the statement is not valid UTF-8 (byte 0x{:02X} at "
                                        "offset {})",
                                        index, static_cast<unsigned>(static_cast<unsigned char>(literal.text[bad])),
                                        bad)),
                    CString(jetSql), 0);
            parameter.text = literal.text;
            break;
        }
    }
    // Unlike Prepare, the template is remembered before the statement runs, so a statement that
    // fails on the server still stays matched.
    if (!matched && !forUpdate) RememberTemplate(jetSql, p, *found);
    ServerResult result = m_server->Run(found->sql, parameters, jetSql);
    // The identity follow-up runs after the INSERT, with no parameters, and its result is not
    // kept.
    if (!found->followIdentitySql.empty()) m_server->Run(found->followIdentitySql, {}, jetSql);
    // No Checkout happens on a server, so the LRU stamp for EvictIfFull is set here.
    found->lastUse = ++m_useCounter;
    if (!found->shape) found->shape = m_server->ShapeOf(result, forUpdate ? 1 : 0);
    return result;
}

// Caches by exact SQL text, with no translation, no templates and no binding. The caller binds
// (for example with BindValue) and must Release the call.
PreparedCall ConnectionState::PrepareInternal(const std::string& sql) {
    auto it = m_internalStatements.find(sql);
    if (it == m_internalStatements.end()) {
        EvictIfFull(m_internalStatements, kMaxCachedWriteStatements);
        auto entry = std::make_unique<CachedStatement>();
        entry->key = sql;
        entry->sql = sql;
        it = m_internalStatements.emplace(sql, std::move(entry)).first;
    }
    return Checkout(*it->second, sql);
}

// Resetting and clearing bindings lets the next Checkout start fresh. At most kMaxIdlePerStatement
// copies are kept, and the rest are finalized. Once a retired entry's last call comes back, the
// entry itself is freed. A call with no statement is ignored, and stmt is nulled at the end, so
// releasing the same call twice does nothing.
void ConnectionState::Release(PreparedCall& call) noexcept {
    if (!call.stmt) return;
    sqlite3_reset(call.stmt);
    sqlite3_clear_bindings(call.stmt);
    CachedStatement* entry = call.entry;
    --entry->inUse;
    if (entry->retired || entry->idle.size() >= kMaxIdlePerStatement) sqlite3_finalize(call.stmt);
    else entry->idle.push_back(call.stmt);
    if (entry->retired && entry->inUse == 0) {
        auto it = std::find_if(m_retired.begin(), m_retired.end(), [entry](const auto& p) { return p.get() == entry; });
        if (it != m_retired.end()) {
            for (sqlite3_stmt* stmt : (*it)->idle) sqlite3_finalize(stmt);
            m_retired.erase(it);
        }
    }
    call.stmt = nullptr;
    call.entry = nullptr;
}

// Templates go first because they point at entries. Entries still checked out move to m_retired
// instead of being freed, so their outstanding calls still point at live entries until Release.
void ConnectionState::ClearStatementCache() noexcept {
    m_templates.clear();
    if (m_server) m_server->ClearPrepared();
    for (auto* map : {&m_statements, &m_updateStatements, &m_internalStatements}) {
        for (auto it = map->begin(); it != map->end();) {
            CachedStatement& entry = *it->second;
            for (sqlite3_stmt* stmt : entry.idle) sqlite3_finalize(stmt);
            entry.idle.clear();
            if (entry.inUse > 0) {
                entry.retired = true;
                m_retired.push_back(std::move(it->second));
            }
            it = map->erase(it);
        }
    }
}

// Table descriptions and the count of missing names are dropped along with the statements, since
// both depend on the schema.
void ConnectionState::SchemaChanged() noexcept {
    ClearStatementCache();
    m_tables.clear();
    m_missingTables = 0;
}

// tables counts only names that were found; cached misses are null and are counted in
// missingTables instead.
DataConnection::CacheSizes ConnectionState::CacheSizes() const {
    DataConnection::CacheSizes sizes;
    sizes.statements = m_statements.size();
    sizes.updateStatements = m_updateStatements.size();
    sizes.writeStatements = m_internalStatements.size();
    for (const auto& [name, table] : m_tables) {
        if (!table) continue;
        ++sizes.tables;
        sizes.writeTexts += table->insertSql.size();
    }
    sizes.missingTables = m_missingTables;
    return sizes;
}

// Uses its own Parameterized rather than m_scratch and adds nothing to the caches.
std::string ConnectionState::TranslateForDiagnostics(std::string_view jetSql) {
    JetSqlTranslator::Parameterized p;
    JetSqlTranslator::Parameterize(jetSql, p);
    return JetSqlTranslator::Translate(p.shape, p.kind, *this, false,
                                       m_server ? JetSqlTranslator::Dialect::PostgreSQL
                                                : JetSqlTranslator::Dialect::SQLite);
}

// Misses are cached too, as null, so a name that is not there is looked up once. Once
// kMaxMissingTables misses build up, all of them are forgotten together before the new one is
// added. In a file the name is matched case-insensitively against tables and views, and the
// schema's own spelling is kept.
std::shared_ptr<const TableInfo> ConnectionState::FindTable(std::string_view name) {
    if (auto it = m_tables.find(name); it != m_tables.end()) return it->second;
    std::shared_ptr<TableInfo> info;
    if (m_server) {
        info = m_server->LoadTable(name);
        if (!info) {
            if (m_missingTables >= kMaxMissingTables) {
                std::erase_if(m_tables, [](const auto& entry) { return entry.second == nullptr; });
                m_missingTables = 0;
            }
            ++m_missingTables;
        }
        m_tables.emplace(std::string(name), info);
        return info;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db,
                           "SELECT type, name FROM sqlite_schema WHERE type IN ('table','view') AND name = ?1 "
                           "COLLATE NOCASE",
                           -1, &stmt, nullptr) != SQLITE_OK)
        ThrowError(sqlite3_errcode(m_db), "SELECT ... FROM sqlite_schema");
    sqlite3_bind_text(stmt, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        info = std::make_shared<TableInfo>();
        info->isView = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "view") == 0;
        info->name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) ThrowError(rc, "SELECT ... FROM sqlite_schema");
    if (info) {
        std::string quoted = "\"";
        for (const char c : info->name) {
            quoted += c;
            if (c == '"') quoted += '"';
        }
        quoted += '"';
        const std::string pragma = "PRAGMA table_info(" + quoted + ")";
        if (sqlite3_prepare_v2(m_db, pragma.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            ThrowError(sqlite3_errcode(m_db), pragma);
        int primaryKeys = 0;
        int integerKey = -1;
        // table_info rows give the name in column 1, the type in 2, and the position in the
        // primary key in 5, which is 0 for columns not in it.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            TableColumn column;
            column.name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            const char* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            column.declaredType = type ? type : "";
            column.kind = KindOfDeclaredType(column.declaredType.c_str());
            column.textSize = column.kind == ColumnKind::Text ? DeclaredTextSize(column.declaredType.c_str()) : 0;
            if (sqlite3_column_int(stmt, 5) > 0) {
                ++primaryKeys;
                if (NameEqual()(column.declaredType, "INTEGER")) integerKey = static_cast<int>(info->columns.size());
            }
            info->byName.emplace(column.name, static_cast<int>(info->columns.size()));
            info->columns.push_back(std::move(column));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) ThrowError(rc, pragma);
        // Only a table whose primary key is a single column declared INTEGER gets rowIdAlias. A
        // two-column key, or a single TEXT key, sets -1.
        if (!info->isView && primaryKeys == 1) info->rowIdAlias = integerKey;
        if (info->isView) {
            // The table each view column comes from, so [PageItem].[ObjectID] finds ObjectID.
            const std::string select = "SELECT * FROM " + quoted;
            // The view's statement is prepared but never stepped; the statement alone gives each
            // column's source table.
            if (sqlite3_prepare_v2(m_db, select.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                ThrowError(sqlite3_errcode(m_db), select);
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const char* table = sqlite3_column_table_name(stmt, i);
                info->columnTables.emplace_back(table ? table : "");
            }
            sqlite3_finalize(stmt);
        }
    }
    if (!info) {
        if (m_missingTables >= kMaxMissingTables) {
            std::erase_if(m_tables, [](const auto& entry) { return entry.second == nullptr; });
            m_missingTables = 0;
        }
        ++m_missingTables;
    }
    m_tables.emplace(std::string(name), info);
    return info;
}

// FindTable fills the cache, hence the const_cast.
bool ConnectionState::IsView(std::string_view name) const {
    const auto info = const_cast<ConnectionState*>(this)->FindTable(name);
    return info && info->isView;
}

// Tries a view column literally named "qualifier.column" first. Then it tries a column named
// column whose source table is qualifier, case-insensitively. Returns the column's declared name,
// or "" when neither matches or view is not a view.
std::string ConnectionState::ViewColumn(std::string_view view, std::string_view qualifier,
                                        std::string_view column) const {
    const auto info = const_cast<ConnectionState*>(this)->FindTable(view);
    if (!info || !info->isView) return {};
    std::string dotted;
    dotted.reserve(qualifier.size() + column.size() + 1);
    dotted.append(qualifier).append(".").append(column);
    if (const int index = info->Find(dotted); index >= 0) return info->columns[static_cast<std::size_t>(index)].name;
    const int index = info->Find(column);
    if (index >= 0 && static_cast<std::size_t>(index) < info->columnTables.size() &&
        NameEqual()(info->columnTables[static_cast<std::size_t>(index)], qualifier))
        return info->columns[static_cast<std::size_t>(index)].name;
    return {};
}

// Level 1 opens the transaction, and each inner level opens a savepoint named after its depth: the
// third nested begin runs SAVEPOINT ktweb_3. The id is pushed only after Exec succeeds, and ids
// never repeat, so a guard holding level and id can tell its transaction from a later one at the
// same level.
std::uint64_t ConnectionState::BeginTransaction() {
    const std::size_t level = m_transactions.size() + 1;
    // On a server, a transaction takes the database's write lock at once, as BEGIN
    // IMMEDIATE does in a file: transactions that read, check and write (row versions,
    // new object ids) run one after the other, never on what another has not committed.
    if (level == 1 && m_server) Exec(fmt::format("BEGIN; SELECT pg_advisory_xact_lock({})", kServerWriteLock).c_str());
    else if (level == 1) Exec("BEGIN IMMEDIATE");
    else Exec(fmt::format("SAVEPOINT ktweb_{}", level).c_str());
    const std::uint64_t id = m_nextTransactionId++;
    m_transactions.push_back(id);
    return id;
}

// After level 2 is rolled back and begun again, the slot holds a new id, so the old guard's pair
// no longer matches.
bool ConnectionState::IsLiveTransaction(int level, std::uint64_t id) const {
    return level >= 1 && static_cast<std::size_t>(level) <= m_transactions.size() &&
           m_transactions[static_cast<std::size_t>(level - 1)] == id;
}

bool ConnectionState::IsCurrentTransaction(int level, std::uint64_t id) const {
    return IsLiveTransaction(level, id) && static_cast<std::size_t>(level) == m_transactions.size();
}

// Inner levels must end first, and a failed check changes nothing. A level is popped only after
// COMMIT or RELEASE succeeds. A failing COMMIT rolls the transaction back and rethrows, while a
// failing RELEASE leaves the stack as it was.
void ConnectionState::CommitTransaction(int level, std::uint64_t id) {
    if (!IsLiveTransaction(level, id)) throw DatabaseException("The transaction has already ended.");
    if (!IsCurrentTransaction(level, id))
        throw DatabaseException("A transaction begun inside this one is still open; end it first.");
    if (level == 1 && m_server && m_server->TransactionFailed()) {
        // The server keeps nothing of a transaction once a statement in it failed.
        RollbackTransaction(level, id);
        throw DatabaseException("The transaction was rolled back: a statement in it failed");
    }
    if (level == 1) {
        try {
            Exec("COMMIT");
        } catch (...) {
            RollbackTransaction(level, id);
            throw;
        }
    } else {
        Exec(fmt::format("RELEASE ktweb_{}", level).c_str());
    }
    m_transactions.pop_back();
}

// Ending a level also ends every level inside it. A transaction that has already ended is ignored.
// The stack shrinks before Exec, so those levels count as ended even if the rollback throws.
void ConnectionState::RollbackTransaction(int level, std::uint64_t id) {
    if (!IsLiveTransaction(level, id)) return;
    m_transactions.resize(static_cast<std::size_t>(level - 1));
    if (level == 1) {
        // ROLLBACK runs only when the connection is still inside a transaction, since a failed
        // COMMIT or the server may already have ended it.
        if (m_server ? m_server->InTransaction() : !sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
    } else {
        // ROLLBACK TO keeps the savepoint open, so RELEASE removes it afterwards.
        Exec(fmt::format("ROLLBACK TO ktweb_{0}; RELEASE ktweb_{0}", level).c_str());
    }
}

// ---------------------------------------------------------------------------------

CString RepairedText(sqlite3_stmt* stmt, int col, std::string_view text) {
    // Expects text that holds invalid UTF-8, since text[bad] reads the first bad byte. The repair
    // counter goes up, the warning slot names the column (or its result name) and its table when
    // known, and the repaired text is returned.
    const std::size_t bad = StringHelper::FindInvalidUtf8(text);
    const char* table = sqlite3_column_table_name(stmt, col);
    const char* column = sqlite3_column_origin_name(stmt, col);
    if (!column) column = sqlite3_column_name(stmt, col);
    using Kavo::System::Diagnostics::Debug;
    Debug::AddToSlotValue(DataField::RepairedTextCountSlot, 1);
    Debug::SetSlotValue(DataField::RepairedTextWarningSlot,
                        _variant_t(CString(fmt::format(
                            "The column '{}'{}{}{} holds text that is not valid UTF-8 (byte 0x{:02X} at offset {}); "
                            "it was read with U+FFFD in place of each bad byte. Store the value again to repair it.",
                            column ? column : "?", table ? " of '" : "", table ? table : "", table ? "'" : "",
                            static_cast<unsigned>(static_cast<unsigned char>(text[bad])), bad))));
    return StringHelper::ReplaceInvalidUtf8(text);
}

// Empty and NULL variants both store SQL NULL, booleans store 1 or 0, and dates are bound as their
// OLE date number. Any other type is bound as its string.
void BindValue(sqlite3_stmt* stmt, int index, const _variant_t& value) {
    switch (value.GetType()) {
    case VT_EMPTY:
    case VT_NULL: sqlite3_bind_null(stmt, index); break;
    case VT_BOOL: sqlite3_bind_int(stmt, index, value.GetBool() ? 1 : 0); break;
    case VT_I4: sqlite3_bind_int(stmt, index, value.GetInt()); break;
    case VT_I8: sqlite3_bind_int64(stmt, index, value.GetInt64()); break;
    case VT_R8: sqlite3_bind_double(stmt, index, value.GetDouble()); break;
    case VT_DATE: sqlite3_bind_double(stmt, index, value.GetDate()); break;
    default: {
        const CString& text = value.GetString();
        sqlite3_bind_text(stmt, index, text.GetString(), text.GetLength(), SQLITE_TRANSIENT);
    }
    }
}

// ---------------------------------------------------------------------------------

void Cursor::ThrowNoColumn(std::string_view name) const {
    // Errors from a cursor carry the statement text it was opened with.
    throw DatabaseException(CString(fmt::format("The column '{}' is not in the result", name)), CString(sql), 0);
}

// Valid indexes run from 0 to one less than the column count: with 3 columns, index 3 throws.
void Cursor::CheckIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(shape->columns.size()))
        throw DatabaseException(
            CString(fmt::format("Column index {} is out of range (the result has {} columns)", index,
                                shape->columns.size())),
            CString(sql), 0);
}

void Cursor::ThrowNoRow() const {
    throw DatabaseException("There is no current row (end of the record set)", CString(sql), 0);
}

// The head handed to fields must belong to a Cursor, because the last Release deletes it as one.
void DestroyCursor(CursorHead* cursor) noexcept { delete static_cast<Cursor*>(cursor); }

} // namespace Kavo::Data::Detail

namespace Kavo::Data {

// Here rather than beside the rest of DataConnection: it reads the caches kept here.
DataConnection::CacheSizes DataConnection::GetCacheSizes() const {
    // Without connection state, a default CacheSizes is returned.
    return m_state ? m_state->CacheSizes() : CacheSizes();
}

} // namespace Kavo::Data

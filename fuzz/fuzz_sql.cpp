// SQL translation and execution on a real web project database (made once per process in
// a temporary folder). Properties: translating never crashes (a refusal is the library's
// exception); the SQLite text of a translated statement holds one statement and nothing
// after it (no second statement, no NUL byte, no text the engine would leave unread); and
// running a query or a change on the database never crashes. Every run is undone.
//
// The harness watches the library's connection through an SQLite auto extension, which
// sees each connection as it opens: while an input runs, a step budget stops runaway
// statements (a recursive query counting forever), ATTACH and DETACH are refused, and
// texts and blobs are kept small, so that a statement may fail but never hang the run or
// touch a file. Definitions (CREATE, DROP, PRAGMA, ...) are translated but not run.
#include "FuzzCheck.h"
#include "FuzzTempFolder.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/JetSqlTranslator.h"
#include "Kavo/Data/Schema.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>

namespace {

using Kavo::Data::JetSqlTranslator;
using FuzzCheck::Check;
using FuzzCheck::Fail;
using FuzzCheck::Refusable;

bool g_running = false; // an input is running on the library's connection
long g_steps = 0;
constexpr long kStepBudget = 20000; // progress calls of 1000 instructions each

int Progress(void*) { return g_running && ++g_steps > kStepBudget ? 1 : 0; }

int Authorize(void*, int action, const char*, const char*, const char*, const char*) {
    return g_running && (action == SQLITE_ATTACH || action == SQLITE_DETACH) ? SQLITE_DENY : SQLITE_OK;
}

int OnOpen(sqlite3* db, const char**, const void*) {
    sqlite3_progress_handler(db, 1000, Progress, nullptr);
    sqlite3_set_authorizer(db, Authorize, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    return SQLITE_OK;
}

void NullFunction(sqlite3_context* context, int, sqlite3_value**) { sqlite3_result_null(context); }
int BinaryCollation(void*, int a, const void* x, int b, const void* y) {
    const int common = std::memcmp(x, y, static_cast<std::size_t>(a < b ? a : b));
    return common != 0 ? common : a - b;
}

// A second handle on the file that only prepares: it tells where the engine stops reading
// a text. The library's own functions and collations are stood in for by name as the
// engine asks for them.
class StatementReader {
public:
    explicit StatementReader(const std::string& file) {
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    }

    void CheckOneStatement(const std::string& sql) {
        Check(sql.find('\0') == std::string::npos, "the SQLite text holds no NUL byte", sql);
        for (int attempt = 0; attempt < 8; ++attempt) {
            sqlite3_stmt* statement = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail) != SQLITE_OK) {
                if (StandIn(sqlite3_errmsg(m_db))) continue;
                return; // the first statement does not prepare, so nothing after it can run
            }
            sqlite3_finalize(statement);
            sqlite3_stmt* next = nullptr;
            const int rc = sqlite3_prepare_v2(m_db, tail, -1, &next, nullptr);
            if (next) {
                sqlite3_finalize(next);
                Fail("the SQLite text holds a second statement", sql);
            }
            Check(rc == SQLITE_OK, "the SQLite text leaves nothing unread after its statement", sql);
            return;
        }
    }

private:
    bool StandIn(std::string_view message) {
        constexpr std::string_view function = "no such function: ", collation = "no such collation sequence: ";
        if (message.substr(0, function.size()) == function) {
            const std::string name(message.substr(function.size()));
            return sqlite3_create_function_v2(m_db, name.c_str(), -1, SQLITE_UTF8, nullptr, NullFunction, nullptr,
                                              nullptr, nullptr) == SQLITE_OK;
        }
        if (message.substr(0, collation.size()) == collation) {
            const std::string name(message.substr(collation.size()));
            return sqlite3_create_collation(m_db, name.c_str(), SQLITE_UTF8, nullptr, BinaryCollation) == SQLITE_OK;
        }
        return false;
    }

    sqlite3* m_db = nullptr;
};

struct Database {
    Database() : file((FuzzCheck::TempFolder() / "web.mdb").string()) {
        Kavo::Data::Schema::CreateWebDatabase(CString(file));
        connection.Open(Kavo::Data::DataConnection::GenerateJetConnectionString(CString(file)),
                        Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
        for (const char* row : {
                 "INSERT INTO Page (ParentPageID, Position, ObjectID, Name, Title, Active) VALUES (0, 1, 'home', 'Home', 'Welcome', TRUE)",
                 "INSERT INTO Page (ParentPageID, Position, ObjectID, Name, Title, Active) VALUES (1, 1, 'news', 'News', 'Über uns', FALSE)",
                 "INSERT INTO PageItem (PageID, Area, Position, Name, ObjectID, Active) VALUES (1, 'main', 1, 'Intro', 'intro', TRUE)",
                 "INSERT INTO PageItem (PageID, Area, Position, Name, ObjectID, Active) VALUES (2, 'side', 2, 'Teaser', 'teaser', TRUE)",
                 "INSERT INTO Article (ID, ArticleStyle, FieldValues) VALUES (1, 'News', '<fields/>')",
                 "INSERT INTO ArticleStyle (Name, Type, IsUserSelectable) VALUES ('News', 0, TRUE)",
             })
            Refusable([&] { connection.Execute(row); }); // a schema that changed still gets fuzzed
    }
    std::string file;
    Kavo::Data::DataConnection connection;
};

void Run(Kavo::Data::DataConnection& connection, const CString& sql) {
    Kavo::Data::DataTransactionGuard guard = connection.BeginTransaction();
    g_steps = 0;
    g_running = true;
    Refusable([&] {
        Kavo::Data::DataRecordset rows = connection.Execute(sql);
        for (int row = 0; row < 16 && !rows.Eof(); ++row, rows.MoveNext())
            for (int column = 0; column < rows.GetFieldCount(); ++column)
                Refusable([&] { Kavo::Convert::ToString(rows[column].GetValue()); });
    });
    g_running = false;
    Refusable([&] { guard.Rollback(); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sqlite3_hard_heap_limit64(256ll << 20);
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&OnOpen));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Database database;
    static StatementReader reader(database.file);
    const CString sql(std::string(reinterpret_cast<const char*>(data), size));

    JetSqlTranslator::Parameterized parts;
    if (!Refusable([&] { JetSqlTranslator::Parameterize(sql.view(), parts); })) return 0;
    CString translated;
    if (!Refusable([&] { translated = database.connection.TranslateSql(sql); })) return 0;
    reader.CheckOneStatement(translated.str());
    if (parts.kind != JetSqlTranslator::StatementKind::Definition) Run(database.connection, sql);
    return 0;
}

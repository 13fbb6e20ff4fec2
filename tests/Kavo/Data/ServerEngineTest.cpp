// What only a connection to a server has: a connection that can be lost, prepared
// statements kept on the server, and rows other connections change under a record set.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SqlQuote.h"

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

class ServerEngineTest : public DataTest::EngineTest {
protected:
    long Count(const char* sql) { return Convert::ToLong(db.Execute(sql)[0]); }
};

TEST_P(ServerEngineTest, ALostServerFailsTheTransactionKeepsNothingAndTheNextCallReconnects) {
    const long pid = Count("SELECT pg_backend_pid()");
    DataTransactionGuard guard = db.BeginTransaction();
    db.Execute("INSERT INTO Page (Name) VALUES ('half-written')");
    {
        DataConnection admin;
        OpenAnother(admin);
        admin.Execute(Sql::Format("SELECT pg_terminate_backend(%d)", pid));
    }
    try {
        db.Execute("INSERT INTO Page (Name) VALUES ('second')");
        FAIL() << "the lost connection went unnoticed";
    } catch (const DatabaseException& e) {
        EXPECT_NE(e.GetMessage().Find("was lost"), -1) << e.what();
        EXPECT_EQ(e.GetMessage().Find(server->Address().password.c_str()), -1) << e.what();
    }
    EXPECT_EQ(db.GetTransactionDepth(), 0) << "the server ended the transaction";
    EXPECT_THROW(guard.Commit(), DatabaseException);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Page"), 0);
    EXPECT_NE(Count("SELECT pg_backend_pid()"), pid);
    // Statements prepared before are prepared again on the new connection.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Page"), 0);
}

TEST_P(ServerEngineTest, AFailedStatementEndsItsTransaction) {
    DataTransactionGuard guard = db.BeginTransaction();
    db.Execute("INSERT INTO Page (Name) VALUES ('kept?')");
    EXPECT_THROW(db.Execute("SELECT NoSuchColumn FROM Page"), DatabaseException);
    EXPECT_THROW(guard.Commit(), DatabaseException);
    EXPECT_EQ(db.GetTransactionDepth(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Page"), 0);
}

TEST_P(ServerEngineTest, EachShapeIsPreparedOnceOnTheServer) {
    for (int i = 0; i < 5; ++i) db.Execute(Sql::Format("SELECT Name FROM Page WHERE ID=%d AND Name<>'%d'", i, i));
    db.Execute("SELECT Name FROM Page WHERE ID=1.5 AND Name<>'x'"); // a parameter of another type: its own
    EXPECT_EQ(Count("SELECT COUNT(*) FROM pg_prepared_statements WHERE statement LIKE '%FROM \"Page\" WHERE%'"), 2);
}

TEST_P(ServerEngineTest, AStoreOfARowAnotherConnectionChangedIsRefused) {
    db.Execute("INSERT INTO Page (Name, Title) VALUES ('a', 'first')");
    DataRecordset rs;
    rs.OpenForUpdate(db, "SELECT Title FROM Page");
    DataConnection other;
    OpenAnother(other);
    other.Execute("UPDATE Page SET Title='theirs'");
    rs["Title"] = "mine";
    EXPECT_THROW(rs.Update(), DatabaseException);
    EXPECT_EQ(Convert::ToString(db.Execute("SELECT Title FROM Page")[0]), "theirs");
}

// These tests need a server; the file engine has none of this.
INSTANTIATE_TEST_SUITE_P(Engines, ServerEngineTest, ::testing::Values(DataTest::Engine::PostgreSQL),
                         DataTest::EngineName);

} // namespace

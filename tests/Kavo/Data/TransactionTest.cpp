// Transactions: commit, undo on destruction, nesting, and durability across a crash.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SqlQuote.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

// Each TEST_P below runs once per engine, as registered by KTWEB_ON_BOTH_ENGINES at the end of the
// file.
class TransactionTest : public DataTest::EngineTest {
protected:
    // The name is pasted between single quotes. The names used here contain no quote, so the
    // statement stays well formed.
    void Add(const char* name) { db.Execute(Sql::Format("INSERT INTO Page (Name) VALUES ('%s')", name)); }
    // Joins the names in ID order, each followed by one space. A table holding only "kept"
    // therefore gives "kept ", and an empty table gives "".
    std::string Names() {
        std::string names;
        for (DataRecordset rs = db.Execute("SELECT Name FROM Page ORDER BY ID"); !rs.Eof(); rs.MoveNext())
            names += Convert::ToString(rs[0]).str() + " ";
        return names;
    }
};

TEST_P(TransactionTest, CommitKeepsAndAnUncommittedGuardUndoes) {
    {
        DataTransactionGuard guard = db.BeginTransaction();
        Add("kept");
        guard.Commit();
        EXPECT_FALSE(guard.IsActive());
        // A guard that has already ended refuses a second Commit.
        EXPECT_THROW(guard.Commit(), DatabaseException);
    }
    try {
        DataTransactionGuard guard = db.BeginTransaction();
        Add("undone");
        DataRecordset rs;
        rs.OpenForUpdate(db, "Page");
        rs.AddNew();
        rs["ObjectID"] = CString(std::string(60, 'x')); // too long: the store fails
        FAIL() << "no exception";
    } catch (const DatabaseException&) {
    }
    EXPECT_EQ(Names(), "kept ");
    // Depth 0 shows that destroying the guard also ended its transaction.
    EXPECT_EQ(db.GetTransactionDepth(), 0);
}

TEST_P(TransactionTest, NestedTransactionsEndOnTheirOwn) {
    DataTransactionGuard outer = db.BeginTransaction();
    Add("outer");
    {
        DataTransactionGuard inner = db.BeginTransaction();
        // Levels count from 1 for the outermost open transaction.
        EXPECT_EQ(inner.GetLevel(), 2);
        Add("inner, undone");
    }
    {
        DataTransactionGuard inner = db.BeginTransaction();
        Add("inner, kept");
        EXPECT_THROW(outer.Commit(), DatabaseException) << "an inner transaction is still open";
        inner.Commit();
    }
    outer.Commit();
    EXPECT_EQ(Names(), "outer inner, kept ");

    // Undoing the outer transaction undoes a committed inner one as well; a guard of
    // an inner transaction that outlives its outer one does nothing.
    DataTransactionGuard second = db.BeginTransaction();
    DataTransactionGuard inner = db.BeginTransaction();
    Add("gone");
    second.Rollback();
    EXPECT_FALSE(inner.IsActive());
    inner.Rollback();
    EXPECT_EQ(db.GetTransactionDepth(), 0);
    EXPECT_EQ(Names(), "outer inner, kept ");
}

// A child process commits one transaction, writes a second without committing and is
// killed; the reopened file holds exactly the first.
TEST_P(TransactionTest, ACommitSurvivesACrashAndAnUnfinishedTransactionLeavesNothing) {
    KTWEB_FILE_ONLY("the journal of a killed process");
    // The child opens its own connection to the file. The parent reopens the file only after the
    // child is dead.
    db.Close();
    // After its uncommitted inserts, the child writes one byte into this pipe. The parent
    // therefore kills it only once the journal holds unfinished work.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the forked copy, _exit ends the process without running the test framework's exit
    // handlers. It is called only on failure; otherwise the child waits in pause until it is
    // killed.
    if (child == 0) {
        close(ready[0]);
        try {
            DataConnection connection;
            DataTest::Open(connection, file);
            DataTransactionGuard committed = connection.BeginTransaction();
            for (int i = 0; i < 100; ++i)
                connection.Execute(Sql::Format("INSERT INTO Page (Name) VALUES ('committed %d')", i));
            committed.Commit();
            // More than the page cache holds, so uncommitted pages reach the journal file.
            DataTransactionGuard open = connection.BeginTransaction();
            // 1500 rows of 8000 bytes come to about 12 MB of uncommitted data.
            const CString text(std::string(8000, 'x'));
            for (int i = 0; i < 1500; ++i)
                connection.Execute(
                    Sql::Format("INSERT INTO Page (Name, Description) VALUES ('open %d', '%s')", i, text));
            const char signal = 'x';
            if (write(ready[1], &signal, 1) != 1) _exit(2);
            for (;;) pause();
        } catch (...) {
            _exit(3);
        }
    }
    // The parent closes its write end. If the child dies before writing, read then returns 0 and
    // the assert fails instead of hanging.
    close(ready[1]);
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the child failed before the crash";
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // WIFSIGNALED tells death by SIGKILL apart from the child's _exit(2) or _exit(3).
    ASSERT_TRUE(WIFSIGNALED(status));

    DataTest::Open(db, file);
    EXPECT_EQ(Convert::ToString(db.Execute("PRAGMA integrity_check")[0]), "ok");
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page WHERE Name LIKE 'committed%'")[0]), 100);
    EXPECT_EQ(Convert::ToLong(db.Execute("SELECT COUNT(*) FROM Page WHERE Name LIKE 'open%'")[0]), 0);
}

KTWEB_ON_BOTH_ENGINES(TransactionTest);

} // namespace

// Two connections writing the same project database at the same time, from two threads.
#include "DataTestSupport.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SqlQuote.h"

#include <fmt/format.h>

#include <atomic>
#include <barrier>
#include <exception>
#include <functional>
#include <set>
#include <thread>

using namespace Kavo::Data;
using Kavo::Convert;

namespace {

class ConcurrencyTest : public DataTest::EngineTest {
protected:
    // Runs body(connection, thread) on a connection of its own in each of two threads;
    // rethrows the first failure.
    void InTwoThreads(const std::function<void(DataConnection&, int)>& body) {
        DataConnection connections[2];
        for (DataConnection& connection : connections) OpenAnother(connection);
        std::exception_ptr failures[2];
        std::thread threads[2];
        for (int t = 0; t < 2; ++t)
            threads[t] = std::thread([&, t] {
                try {
                    body(connections[t], t);
                } catch (...) {
                    failures[t] = std::current_exception();
                }
            });
        for (std::thread& thread : threads) thread.join();
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
    }
};

// Each new page takes the next free object id of its folder, read from the rows already
// there, as the object model makes ids: two writers must never read the same one.
TEST_P(ConcurrencyTest, TwoWritersAddingToOneFolderGetDistinctObjectIds) {
    constexpr int kPagesEach = 1000;
    db.Execute("INSERT INTO Page (Name, ObjectID) VALUES ('folder', 'folder')");
    const long folder = Convert::ToLong(db.Execute("SELECT ID FROM Page WHERE ObjectID='folder'")[0]);
    InTwoThreads([&](DataConnection& connection, int thread) {
        for (int i = 0; i < kPagesEach; ++i) {
            DataTransactionGuard guard = connection.BeginTransaction();
            const long next = Convert::ToLong(
                connection.Execute(Sql::Format("SELECT COUNT(*) FROM Page WHERE ParentPageID=%d", folder))[0]);
            DataRecordset rs;
            rs.OpenForUpdate(connection, "Page");
            rs.AddNew();
            rs["ParentPageID"] = folder;
            rs["Name"] = CString(fmt::format("page {} of writer {}", i, thread));
            rs["ObjectID"] = CString(fmt::format("page{}", next + 1));
            rs.Update();
            guard.Commit();
        }
    });
    EXPECT_EQ(Convert::ToLong(db.Execute(Sql::Format("SELECT COUNT(*) FROM Page WHERE ParentPageID=%d", folder))[0]),
              2 * kPagesEach);
    std::set<std::string> objectIds, ids;
    for (DataRecordset rs = db.Execute(Sql::Format("SELECT ID, ObjectID FROM Page WHERE ParentPageID=%d", folder));
         !rs.Eof(); rs.MoveNext()) {
        objectIds.insert(rs.GetText("ObjectID").str());
        ids.insert(rs.GetText("ID").str());
    }
    EXPECT_EQ(objectIds.size(), 2u * kPagesEach);
    EXPECT_EQ(ids.size(), 2u * kPagesEach);
}

// Both writers load the same row version, then store at once: the store that comes second
// finds the version changed and gives up, so no committed change is overwritten unseen.
TEST_P(ConcurrencyTest, OfTwoStoresOfTheSameLoadedRowOnlyOneLands) {
    constexpr int kRounds = 60;
    db.Execute("INSERT INTO Page (Name, RowVersion) VALUES ('shared', 0)");
    const long id = Convert::ToLong(db.Execute("SELECT ID FROM Page")[0]);
    std::barrier bothLoaded(2);
    std::atomic<int> stored{0};
    InTwoThreads([&](DataConnection& connection, int thread) {
        for (int round = 0; round < kRounds; ++round) {
            const long loaded =
                connection.Execute(Sql::Format("SELECT RowVersion FROM Page WHERE ID=%d", id)).GetLong("RowVersion");
            bothLoaded.arrive_and_wait();
            DataTransactionGuard guard = connection.BeginTransaction();
            DataRecordset row;
            row.OpenForUpdate(connection, Sql::Format("SELECT RowVersion, Title FROM Page WHERE ID=%d", id));
            if (row.GetLong("RowVersion") == loaded) {
                row["RowVersion"] = loaded + 1;
                row["Title"] = CString(fmt::format("writer {} round {}", thread, round));
                row.Update();
                guard.Commit();
                ++stored;
            }
            bothLoaded.arrive_and_wait(); // both stores are over before the next load
        }
    });
    EXPECT_EQ(stored.load(), kRounds);
    EXPECT_EQ(db.Execute(Sql::Format("SELECT RowVersion FROM Page WHERE ID=%d", id)).GetLong("RowVersion"), kRounds);
}

KTWEB_ON_BOTH_ENGINES(ConcurrencyTest);

} // namespace

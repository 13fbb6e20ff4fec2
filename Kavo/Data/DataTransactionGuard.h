#pragma once

#include "Framework/Export.h"

#include <cstdint>
#include <memory>

namespace Kavo::Data {

namespace Detail { class ConnectionState; }

// A transaction begun by DataConnection::BeginTransaction. Commit() makes its changes
// durable; a guard destroyed without Commit() (an exception passed) undoes everything
// done since BeginTransaction, and nothing of it is left in the file even if the
// process dies. Transactions nest: a transaction begun while another is open is a
// savepoint inside it, committed into the outer one or undone on its own; the outer
// one decides what is finally kept. Guards end in reverse order of beginning.
// Single-threaded, like its connection. Movable, not copyable.
class KTWEB_API DataTransactionGuard {
public:
    DataTransactionGuard(DataTransactionGuard&& other) noexcept;
    DataTransactionGuard& operator=(DataTransactionGuard&& other) noexcept;
    DataTransactionGuard(const DataTransactionGuard&) = delete;
    DataTransactionGuard& operator=(const DataTransactionGuard&) = delete;
    ~DataTransactionGuard();

    // Ends the transaction keeping its changes. Raises DatabaseException when a
    // transaction begun inside it is still open, or when it has already ended.
    void Commit();
    // Ends the transaction undoing its changes (and those of any still open inside it).
    void Rollback();
    // True until Commit or Rollback (or the rollback of an enclosing transaction).
    bool IsActive() const;
    // 1 for the outermost transaction, 2 for one begun inside it, and so on.
    int GetLevel() const { return m_level; }

private:
    friend class DataConnection;
    DataTransactionGuard(std::shared_ptr<Detail::ConnectionState> state, int level, std::uint64_t id);

    std::shared_ptr<Detail::ConnectionState> m_state;
    int m_level = 0;
    std::uint64_t m_id = 0;
};

} // namespace Kavo::Data

/*
 * Ties one transaction of a connection state to a guard's lifetime: the state, level and id passed
 * in are handed back to the state to commit, roll back or check that transaction. Commit and
 * Rollback both release the state pointer, so a guard ends its transaction at most once, and a
 * moved-from guard holds no state and does nothing.
 */
#include "Kavo/Data/DataTransactionGuard.h"

#include "Kavo/Data/DataInternals.h"

namespace Kavo::Data {

DataTransactionGuard::DataTransactionGuard(std::shared_ptr<Detail::ConnectionState> state, int level, std::uint64_t id)
    : m_state(std::move(state)), m_level(level), m_id(id) {}

DataTransactionGuard::DataTransactionGuard(DataTransactionGuard&& other) noexcept
    : m_state(std::move(other.m_state)), m_level(other.m_level), m_id(other.m_id) {
    other.m_level = 0;
    other.m_id = 0;
}

DataTransactionGuard& DataTransactionGuard::operator=(DataTransactionGuard&& other) noexcept {
    if (this != &other) {
        try {
            // Ends this guard's own transaction before taking the other's; exceptions are
            // swallowed because the operator is noexcept.
            Rollback();
        } catch (...) {
        }
        m_state = std::move(other.m_state);
        m_level = other.m_level;
        m_id = other.m_id;
        other.m_level = 0;
        other.m_id = 0;
    }
    return *this;
}

DataTransactionGuard::~DataTransactionGuard() {
    try {
        Rollback();
    } catch (...) {
        // Destruction must not throw; SQLite undoes an unfinished transaction when the
        // connection closes, and the journal undoes it after a crash.
    }
}

void DataTransactionGuard::Commit() {
    if (!m_state) throw DatabaseException("The transaction has already ended.");
    // The state is kept if this throws, so the destructor still rolls the transaction back.
    m_state->CommitTransaction(m_level, m_id);
    m_state.reset();
}

void DataTransactionGuard::Rollback() {
    if (!m_state) return;
    // Moved out before the call, so a throwing rollback still leaves the guard ended and never
    // retried.
    auto state = std::move(m_state);
    state->RollbackTransaction(m_level, m_id);
}

bool DataTransactionGuard::IsActive() const { return m_state && m_state->IsLiveTransaction(m_level, m_id); }

} // namespace Kavo::Data

#pragma once

// Internal to the data layer: the PostgreSQL engine behind a DataConnection opened with
// a server connection text. ConnectionState keeps SQLite's handle in its own members (its
// hot paths stay direct calls) and hands everything on a server to this class.

#include "Framework/Variant.h"
#include "Kavo/Data/DataInternals.h"
#include "Kavo/Data/ServerConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Kavo::Data::Detail {

// One result of the server, freed with it.
class ServerResult {
public:
    ServerResult() = default;
    explicit ServerResult(pg_result* result) : m_result(result) {}
    ~ServerResult();
    ServerResult(ServerResult&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    ServerResult& operator=(ServerResult&& other) noexcept;
    ServerResult(const ServerResult&) = delete;
    ServerResult& operator=(const ServerResult&) = delete;

    pg_result* Get() const { return m_result; }
    // Hands the result over to the caller, who frees it (FreeServerResult).
    pg_result* Release() {
        pg_result* result = m_result;
        m_result = nullptr;
        return result;
    }
    int Rows() const;
    int Columns() const;
    // Rows an INSERT, UPDATE or DELETE changed.
    long Changed() const;

private:
    pg_result* m_result = nullptr;
};

// A statement parameter in the server's text form. type 0 lets the server take the
// type the statement needs there (a text constant compared with a number column).
struct ServerParameter {
    std::string text;
    unsigned type = 0;
    bool isNull = false;
};

// Row ids of record sets opened for update are the rows' ctid, packed into a number.
std::int64_t PackRowId(const char* ctid);
std::string UnpackRowId(std::int64_t rowId);

class ServerEngine {
public:
    // Connects (see ServerSession) and checks the project database of the address's kind.
    explicit ServerEngine(const ServerAddress& address);
    ~ServerEngine();
    ServerEngine(const ServerEngine&) = delete;
    ServerEngine& operator=(const ServerEngine&) = delete;

    const ServerAddress& Address() const { return m_session.Address(); }
    ServerSession& Session() { return m_session; }

    // Runs sql with its parameters, prepared on the server once per text and parameter
    // types and kept there by name. Raises DatabaseException with sqlForErrors; a lost
    // connection raises too (see SetLostHandler) and is made again on the next call.
    ServerResult Run(const std::string& sql, const std::vector<ServerParameter>& parameters,
                     std::string_view sqlForErrors);
    // Runs text unprepared (transaction control, several statements).
    void Exec(const std::string& sql);
    // One statement of the server's own SQL, unprepared, without parameters.
    ServerResult RunText(const std::string& sql, std::string_view sqlForErrors);
    // True while a transaction is open on the server; failed: one of its statements failed,
    // so the server refuses everything but a rollback.
    bool InTransaction() const;
    bool TransactionFailed() const;
    // Called when the connection is found lost: what the server held of a transaction is gone.
    void SetLostHandler(std::function<void()> handler) { m_onLost = std::move(handler); }
    // Forgets the prepared statements (after the schema changed, their results may differ).
    void ClearPrepared();
    std::size_t PreparedCount() const { return m_prepared.size(); }

    // The layout of a table or view of the current schema (letter case ignored), nullptr
    // when there is none.
    std::shared_ptr<TableInfo> LoadTable(std::string_view name);
    // The columns of a result; firstColumn skips the row id of a record set for update.
    std::shared_ptr<ResultShape> ShapeOf(const ServerResult& result, int firstColumn);
    // The name of the table a result column comes from (by its table oid), "" for none.
    std::string TableName(unsigned oid);
    // Reads the rows of a result into memory as the columns' kinds read them.
    void ReadRows(const ServerResult& result, const ResultShape& shape, int firstColumn, bool withRowId,
                  std::vector<UpdateRow>& rows);
    // A value in the server's text form, as a parameter.
    static ServerParameter Parameter(const _variant_t& value);

private:
    pg_conn* Conn() const; // in ServerConnection.cpp, which knows the session's state
    // Session settings, again after a reconnect.
    void Configure();
    void Reconnect();
    [[noreturn]] void ThrowFailure(pg_result* result, std::string_view sqlForErrors);
    struct Relation {
        std::string name;
        std::vector<std::string> columns; // by attribute number - 1
    };
    const Relation& RelationOf(unsigned oid);

    ServerSession m_session;
    std::unordered_map<std::string, std::string> m_prepared; // text and types -> statement name
    std::uint64_t m_nextStatement = 1;
    std::unordered_map<unsigned, Relation> m_relations;
    std::function<void()> m_onLost;
};

} // namespace Kavo::Data::Detail

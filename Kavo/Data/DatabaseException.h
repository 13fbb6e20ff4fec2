#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Exception.h"

namespace Kavo::Data {

// Every failure of the data layer: no database, a file that is no database of ours,
// an SQL error, an unknown column, a text too long for its column, a locked database.
// The message says what failed; when a statement was involved it carries the
// statement as the caller wrote it and the database engine's own message.
class KTWEB_API DatabaseException : public Kavo::Exception {
public:
    explicit DatabaseException(const CString& message);
    // A failed statement: message = "<engine message> [in statement: <sql>]".
    DatabaseException(const CString& engineMessage, const CString& sql, int engineCode);
    ~DatabaseException() override;
    DatabaseException(const DatabaseException&) = default;
    DatabaseException& operator=(const DatabaseException&) = default;

    // The statement that failed (empty when none was involved).
    const CString& GetSql() const { return m_sql; }
    // The engine's text and its (extended) result code; empty and 0 for failures
    // found by the data layer itself.
    const CString& GetEngineMessage() const { return m_engineMessage; }
    int GetEngineCode() const { return m_engineCode; }

private:
    CString m_sql;
    CString m_engineMessage;
    int m_engineCode = 0;
};

} // namespace Kavo::Data

/*
 * Builds the data layer's exception in two ways: a plain message goes straight to the base, or an
 * engine failure whose message adds the statement when one is given.
 */
#include "Kavo/Data/DatabaseException.h"

namespace Kavo::Data {

DatabaseException::DatabaseException(const CString& message) : Kavo::Exception(message.GetString()) {}

DatabaseException::DatabaseException(const CString& engineMessage, const CString& sql, int engineCode)
    : m_sql(sql), m_engineMessage(engineMessage), m_engineCode(engineCode) {
    CString text = engineMessage;
    if (!sql.IsEmpty()) {
        text += " [in statement: ";
        text += sql;
        text += "]";
    }
    // The base was default-constructed by this constructor, so the composed text is set only now.
    SetMessage(text);
}

DatabaseException::~DatabaseException() = default;

} // namespace Kavo::Data

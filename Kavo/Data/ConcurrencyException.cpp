/*
 * Builds the exception message from kind, key and whether the row was deleted, and keeps all three
 * for callers that inspect them.
 */
#include "Kavo/Data/ConcurrencyException.h"

namespace Kavo::Data {
namespace {

// A deleted row gets no reload hint: nothing is left to reload.
CString Describe(const CString& kind, const CString& key, bool rowDeleted) {
    CString text = "The " + kind + " " + key;
    text += rowDeleted ? " was deleted by someone else since it was loaded"
                       : " was changed by someone else since it was loaded; reload it and try again";
    return text;
}

} // namespace

ConcurrencyException::ConcurrencyException(const CString& kind, const CString& key, bool rowDeleted)
    : DatabaseException(Describe(kind, key, rowDeleted)), m_kind(kind), m_key(key), m_rowDeleted(rowDeleted) {}

ConcurrencyException::~ConcurrencyException() = default;

} // namespace Kavo::Data

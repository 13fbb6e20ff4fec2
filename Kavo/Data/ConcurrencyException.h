#pragma once

#include "Kavo/Data/DatabaseException.h"

namespace Kavo::Data {

// A store refused because another writer changed or deleted the object's row since the
// object read it: the row keeps what that writer stored. Reload the object, apply the
// change again and store it. The message names the kind of object and its key, e.g.
// "The page 12 was changed by someone else since it was loaded; reload it and try again".
class KTWEB_API ConcurrencyException : public DatabaseException {
public:
    // kind: "page", "article", ...; key: the id, or a quoted name for objects keyed by name.
    ConcurrencyException(const CString& kind, const CString& key, bool rowDeleted);
    ~ConcurrencyException() override;
    ConcurrencyException(const ConcurrencyException&) = default;
    ConcurrencyException& operator=(const ConcurrencyException&) = default;

    const CString& GetEntityKind() const { return m_kind; }
    const CString& GetEntityKey() const { return m_key; }
    // True when the row is gone, false when it was changed.
    bool IsRowDeleted() const { return m_rowDeleted; }

private:
    CString m_kind;
    CString m_key;
    bool m_rowDeleted = false;
};

} // namespace Kavo::Data

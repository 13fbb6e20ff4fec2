/*
 * Default display behaviour for listed objects: Dump writes the single "Unique" line, the column
 * and comparison hooks return empty variants, NoIcon, the default compare method or 0 (equal), and
 * the identity number lives in a mutable field so const callers can assign it.
 */
#include "Common/EntityDisplayBase.h"

#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"

namespace Common {

EntityDisplayBase::~EntityDisplayBase() = default;

CString EntityDisplayBase::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text << "Unique = " << Unique << "\n";
    return std::move(text).ToString();
}

_variant_t EntityDisplayBase::GetColumnDisplayText(const CString&) const { return _variant_t(); }
_variant_t EntityDisplayBase::GetColumnDisplayText(int) const { return _variant_t(); }
unsigned int EntityDisplayBase::GetDisplayIcon() const { return NoIcon; }
EntityDisplayBase::ColumnCompareTypeEnum EntityDisplayBase::GetColumnCompareMethod() const {
    return ColumnCompareDefault;
}
int EntityDisplayBase::CompareColumn(EntityDisplayBase* const, const CString&) const { return 0; }
int EntityDisplayBase::CompareColumn(EntityDisplayBase* const, int) const { return 0; }

// Loops until the random draw is non-zero, so a zero result is simply drawn again.
unsigned int EntityDisplayBase::GetUnique() const {
    // 0 means "not assigned", so it is never handed out.
    while (Unique == 0) Unique = Kavo::Security::Cryptography::Simple::GetRandomNumber();
    return Unique;
}

// The next GetUnique call draws a new number.
void EntityDisplayBase::ResetUnique() { Unique = 0; }

} // namespace Common

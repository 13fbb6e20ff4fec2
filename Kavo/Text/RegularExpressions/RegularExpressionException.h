#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Exception.h"

namespace Kavo::Text::RegularExpressions {

// An invalid pattern or flag text, or a match that the engine gave up on (match limit,
// invalid UTF-8 in the subject, a replacement naming a missing group).
class KTWEB_API RegularExpressionException : public Kavo::Exception {
public:
    // errorOffset: byte position in the pattern where compiling failed, -1 when it does not apply.
    RegularExpressionException(const CString& pattern, const CString& message, int errorOffset = -1);
    ~RegularExpressionException() override;
    RegularExpressionException(const RegularExpressionException&) = default;
    RegularExpressionException& operator=(const RegularExpressionException&) = default;

    const CString& GetPattern() const { return m_pattern; }
    int GetErrorOffset() const { return m_errorOffset; }

private:
    CString m_pattern;
    int m_errorOffset;
};

} // namespace Kavo::Text::RegularExpressions

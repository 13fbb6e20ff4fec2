#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Exception.h"

#include <cstddef>

namespace Kavo::Xml {

// A failure of the XML layer: malformed text, a bad XPath expression, an invalid
// name or a misplaced declaration. Parse errors also carry where the text went wrong.
class KTWEB_API XmlException : public Kavo::Exception {
public:
    using Kavo::Exception::Exception;
    ~XmlException() override;
    XmlException(const XmlException&) = default;
    XmlException& operator=(const XmlException&) = default;

    // A parse error: "<description> at line L, column C (offset O)". The offset counts bytes
    // of the text as the caller gave it; line and column are 1-based, the column counts characters.
    static XmlException ParseError(const CString& description, std::ptrdiff_t offset, int line, int column);

    bool IsParseError() const { return m_offset >= 0; }
    std::ptrdiff_t GetOffset() const { return m_offset; } // -1 when not a parse error
    int GetLine() const { return m_line; }                // 0 when not a parse error
    int GetColumn() const { return m_column; }            // 0 when not a parse error

private:
    std::ptrdiff_t m_offset = -1;
    int m_line = 0;
    int m_column = 0;
};

} // namespace Kavo::Xml

/*
 * Builds a parse-error exception whose message ends with the position and whose offset, line and
 * column fields are set, so IsParseError reports true.
 */
#include "Kavo/Xml/XmlException.h"

namespace Kavo::Xml {

XmlException::~XmlException() = default;

XmlException XmlException::ParseError(const CString& description, std::ptrdiff_t offset, int line, int column) {
    XmlException error("%s at line %d, column %d (offset %d)", description, line, column,
                       static_cast<long long>(offset));
    error.m_offset = offset;
    error.m_line = line;
    error.m_column = column;
    return error;
}

} // namespace Kavo::Xml

/*
 * Defines the exception destructors and the two text helpers Exception::Format relies on: loading
 * a string-table message, and building a fallback text when formatting throws.
 */
#include "Kavo/Exception.h"

namespace Kavo {

Exception::~Exception() = default;
ApplicationException::~ApplicationException() = default;

CString Exception::LoadMessage(unsigned int messageId) {
    CString text;
    // An id without text still yields a message, one that names the id.
    if (!text.LoadString(messageId)) text.Format("Message %u (no text in the string table)", messageId);
    return text;
}

CString Exception::FormatFailed(const char* format, const std::exception& error) {
    CString text(format ? format : "");
    text += " [format error: ";
    text += error.what();
    text += "]";
    return text;
}

} // namespace Kavo

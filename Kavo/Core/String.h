#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Exception.h"

// Display texts from the string tables of the loaded modules.
namespace String {

// The text of a message id from the current resource handle or any registered module;
// empty when no module has it.
KTWEB_API CString LoadString(unsigned int id);

// printf-style text from a message id or a format text (arguments are type-checked).
template <typename... Args> CString FormatString(unsigned int id, const Args&... args) {
    return Kavo::Exception::Format(id, args...);
}
template <typename... Args> CString FormatString(const char* format, const Args&... args) {
    return Kavo::Exception::Format(format, args...);
}

} // namespace String

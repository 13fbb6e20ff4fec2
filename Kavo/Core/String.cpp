/*
 * Wraps CString::LoadString so a message id's text comes back as a value.
 */
#include "Kavo/Core/String.h"

namespace String {

CString LoadString(unsigned int id) {
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace String

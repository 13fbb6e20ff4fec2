/*
 * Appends the error code's message to an IOException's message when the code is nonzero.
 */
#include "Kavo/IO/IOException.h"

namespace Kavo::IO {

IOException::~IOException() = default;

void IOException::AppendReason() {
    if (!m_error) return;
    SetMessage(GetMessage() + ": " + CString(m_error.message()));
}

} // namespace Kavo::IO

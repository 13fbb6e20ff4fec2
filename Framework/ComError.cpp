/*
 * Builds the exception thrown for failed result codes; its message joins the code in hex with
 * either the caller's description or a short name for the code.
 */
#include "Framework/ComError.h"

namespace {
const char* Name(HRESULT hr) {
    switch (hr) {
    case E_NOTIMPL: return "not implemented";
    case E_NOINTERFACE: return "no such interface";
    case E_POINTER: return "invalid pointer";
    case E_FAIL: return "unspecified failure";
    case E_OUTOFMEMORY: return "out of memory";
    case E_INVALIDARG: return "invalid argument";
    case DISP_E_TYPEMISMATCH: return "type mismatch";
    case DISP_E_OVERFLOW: return "overflow";
    default: return "error";
    }
}
} // namespace

_com_error::_com_error(HRESULT hr, const char* description) : m_hr(hr) {
    // A null or empty description falls back to Name, so E_POINTER gives "0x80004003: invalid
    // pointer".
    m_message.Format("0x%08X: %s", static_cast<unsigned int>(hr), description && *description ? description : Name(hr));
}

_com_error::~_com_error() = default;

void _com_issue_error(HRESULT hr) {
    if (FAILED(hr)) throw _com_error(hr);
}

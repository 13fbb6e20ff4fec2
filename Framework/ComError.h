#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstdint>
#include <exception>

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000Au);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A failed platform call, carrying its result code (the COM error of the original platform).
class KTWEB_API _com_error : public std::exception {
public:
    explicit _com_error(HRESULT hr, const char* description = nullptr);
    ~_com_error() override;
    _com_error(const _com_error&) = default;
    _com_error& operator=(const _com_error&) = default;

    HRESULT Error() const noexcept { return m_hr; }
    // "0x80004003: ..." with a short name for the common codes.
    const CString& ErrorMessage() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_message.GetString(); }

private:
    HRESULT m_hr;
    CString m_message;
};

// Raises _com_error for a failed result; does nothing for success codes.
KTWEB_API void _com_issue_error(HRESULT hr);
inline void ThrowIfFailed(HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
}

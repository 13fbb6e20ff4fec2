#pragma once

#include "Kavo/Exception.h"

#include <system_error>

namespace Kavo::IO {

// A file-system operation that failed. The text names the path and, when the
// operating system gave one, its reason ("... : No such file or directory").
class KTWEB_API IOException : public Kavo::Exception {
public:
    using Kavo::Exception::Exception;

    // The formatted text followed by ": " and the text of error.
    template <typename... Args>
    IOException(std::error_code error, const char* format, const Args&... args)
        : Kavo::Exception(format, args...), m_error(error) {
        AppendReason();
    }
    ~IOException() override;
    IOException(const IOException&) = default;
    IOException& operator=(const IOException&) = default;

    // The operating system's error; empty when the failure was detected by the library.
    std::error_code GetErrorCode() const { return m_error; }

private:
    void AppendReason();

    std::error_code m_error;
};

} // namespace Kavo::IO

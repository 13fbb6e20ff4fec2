#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <exception>

namespace Kavo {

// Base of the library's exceptions. The text is built once, printf-style, either
// from a format text or from a message of the module string table.
class KTWEB_API Exception : public std::exception {
public:
    Exception() = default;
    template <typename... Args>
    explicit Exception(const char* format, const Args&... args) : m_message(Format(format, args...)) {}
    template <typename... Args>
    explicit Exception(unsigned int messageId, const Args&... args)
        : m_message(Format(messageId, args...)), m_messageId(messageId) {}
    ~Exception() override;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    const char* what() const noexcept override { return m_message.GetString(); }
    const CString& GetMessage() const { return m_message; }
    // The string-table id the text came from; 0 for a text built from a format.
    unsigned int GetMessageId() const { return m_messageId; }

    // printf-style text from a format; with no arguments the format is taken as it stands.
    template <typename... Args> static CString Format(const char* format, const Args&... args) {
        if constexpr (sizeof...(Args) == 0) {
            return CString(format);
        } else {
            try {
                CString text;
                text.Format(format, args...);
                return text;
            } catch (const std::exception& e) {
                return FormatFailed(format, e);
            }
        }
    }
    // The same with the text of a message id; an unknown id gives a text that names it.
    template <typename... Args> static CString Format(unsigned int messageId, const Args&... args) {
        return Format(LoadMessage(messageId).GetString(), args...);
    }

protected:
    void SetMessage(const CString& message) { m_message = message; }

private:
    static CString LoadMessage(unsigned int messageId);
    static CString FormatFailed(const char* format, const std::exception& error);

    CString m_message;
    unsigned int m_messageId = 0;
};

// A failed operation, reported to the user with a string-table message.
class KTWEB_API ApplicationException : public Exception {
public:
    using Exception::Exception;
    ~ApplicationException() override;
};

} // namespace Kavo

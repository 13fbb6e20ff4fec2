#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

namespace Kavo::Text {

// Builds a text piece by piece, indenting every line it starts by the current indent
// level (two spaces per level). Entity dumps use it:
//
//     StringBuilder text(indentLevel);
//     text.AppendVerbatim(Base::Dump(indentLevel));   // already indented
//     text << "ID = " << m_id << "\n";
//     return text.ToString();
//
// The indent goes in front of the first character of each line, so empty lines stay
// empty and text appended mid-line is not indented again. Numbers are written in the
// C locale, booleans as "true"/"false", enumerations as numbers. Not thread-safe.
class KTWEB_API StringBuilder {
public:
    static constexpr std::string_view IndentUnit = "  ";

    StringBuilder() = default;
    explicit StringBuilder(unsigned int indentLevel) { SetIndentLevel(indentLevel); }

    // Takes effect from the next line on (or for the current one when nothing of it is written yet).
    void SetIndentLevel(unsigned int level);
    unsigned int GetIndentLevel() const { return m_indentLevel; }

    StringBuilder& Append(std::string_view text);
    StringBuilder& Append(const char* text) { return Append(std::string_view(text ? text : "")); }
    StringBuilder& Append(const std::string& text) { return Append(std::string_view(text)); }
    StringBuilder& Append(const CString& text) { return Append(text.view()); }
    StringBuilder& Append(char ch) { return Append(std::string_view(&ch, 1)); }
    StringBuilder& Append(bool value) { return Append(value ? std::string_view("true") : std::string_view("false")); }
    StringBuilder& Append(double value);
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    StringBuilder& Append(T value) {
        if constexpr (std::signed_integral<T>) return AppendSigned(static_cast<long long>(value));
        else return AppendUnsigned(static_cast<unsigned long long>(value));
    }
    // Enumerations are written as their number.
    template <typename T>
        requires std::is_enum_v<T>
    StringBuilder& Append(T value) {
        return Append(static_cast<std::underlying_type_t<T>>(value));
    }

    // printf-style, type-checked as CString::Format (a mismatch throws fmt::format_error).
    template <typename... Args> StringBuilder& AppendFormat(const char* format, const Args&... args) {
        return Append(fmt::sprintf(format, Framework::Detail::FormatArg(args)...));
    }

    // Ends the current line; with a text, writes it first.
    StringBuilder& AppendLine() { return Append('\n'); }
    template <typename T> StringBuilder& AppendLine(const T& value) { return Append(value).Append('\n'); }

    // Appends text exactly as it stands, adding no indent (for text that is already
    // indented, such as a base class's dump).
    StringBuilder& AppendVerbatim(std::string_view text);
    StringBuilder& AppendVerbatim(const char* text) { return AppendVerbatim(std::string_view(text ? text : "")); }
    StringBuilder& AppendVerbatim(const CString& text) { return AppendVerbatim(text.view()); }

    template <typename T> StringBuilder& operator<<(const T& value) { return Append(value); }

    CString ToString() const& { return CString(m_text); }
    CString ToString() && { return CString(std::move(m_text)); }
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Clear() { m_text.clear(); }
    void Reserve(std::size_t size) { m_text.reserve(size); }

private:
    StringBuilder& AppendSigned(long long value);
    StringBuilder& AppendUnsigned(unsigned long long value);

    std::string m_text;
    std::string m_indent;
    unsigned int m_indentLevel = 0;
};

} // namespace Kavo::Text

/*
 * Implements StringBuilder's indentation and appending. SetIndentLevel caches the indent string,
 * and the numeric appends format into a stack buffer and pass through Append(string_view), which
 * puts that indent at each line start; AppendVerbatim alone bypasses it.
 */
#include "Kavo/Text/StringBuilder.h"

#include <fmt/format.h>

#include <charconv>
#include <cstring>

namespace Kavo::Text {

// Rebuilds the cached indent only when the level changes; level 3 gives six spaces.
void StringBuilder::SetIndentLevel(unsigned int level) {
    if (level == m_indentLevel) return;
    m_indentLevel = level;
    m_indent.clear();
    m_indent.reserve(level * IndentUnit.size());
    for (unsigned int i = 0; i < level; ++i) m_indent += IndentUnit;
}

StringBuilder& StringBuilder::Append(std::string_view text) {
    // Works one line at a time: the indent goes in only at a line start and only before a
    // character that is not a line break. Appending "a\n\nb" with indent "  " to an empty text
    // gives "  a", an empty line and "  b".
    while (!text.empty()) {
        const bool atLineStart = m_text.empty() || m_text.back() == '\n';
        if (atLineStart && text.front() != '\n' && text.front() != '\r') m_text += m_indent;
        const auto* newline = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
        const std::size_t count = newline ? static_cast<std::size_t>(newline - text.data()) + 1 : text.size();
        m_text.append(text.data(), count);
        text.remove_prefix(count);
    }
    return *this;
}

StringBuilder& StringBuilder::AppendVerbatim(std::string_view text) {
    m_text += text;
    return *this;
}

StringBuilder& StringBuilder::AppendSigned(long long value) {
    // 24 characters hold any 64-bit value: at most 20 digits plus a sign.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

StringBuilder& StringBuilder::AppendUnsigned(unsigned long long value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    return Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

StringBuilder& StringBuilder::Append(double value) {
    // Shortest text that reads back to the same number, independent of the locale.
    char digits[32];
    // format_to_n stores at most 32 characters, and .out marks the end of what it stored.
    const auto end = fmt::format_to_n(digits, sizeof digits, "{}", value).out;
    return Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

} // namespace Kavo::Text

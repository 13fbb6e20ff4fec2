/*
 * Declares CString, a value type that holds one std::string and exposes int-based byte positions,
 * comparison and editing, plus printf-style formatting through the fmt library. FormatArg is
 * declared before the class so the Format templates can turn CString arguments into string_view,
 * and it is defined after the class once view() exists. CStringNoCaseLess, the std::hash
 * specialization and the fmt::formatter specialization let CString key ordered and hashed maps and
 * be printed by fmt.
 */
#pragma once

#include "Framework/Export.h"

#include <fmt/printf.h>

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

class CString;

namespace Framework::Detail {
// Lets CString arguments take part in printf-style formatting as plain text.
template <typename T> inline const T& FormatArg(const T& value) { return value; }
// For a CString argument this non-template overload is an exact match and wins over the template,
// so sprintf receives a string_view.
std::string_view FormatArg(const CString& value);
} // namespace Framework::Detail

// Text as UTF-8 bytes (the system's ANSI text). Positions and lengths count bytes.
// Value type: not thread-safe per object, copies are independent.
class KTWEB_API CString {
public:
    CString() = default;
    // A null pointer gives an empty string.
    CString(const char* text) : m_text(text ? text : "") {}
    CString(const char* text, int length);
    // The default count lets a single char convert implicitly to a one-character string; a count
    // of zero or less gives an empty one.
    CString(char ch, int count = 1);
    // Taken by value and moved in, so passing a temporary copies nothing.
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* text) { m_text = text ? text : ""; return *this; }
    CString& operator=(std::string_view text) { m_text.assign(text); return *this; }
    CString& operator=(char ch) { m_text.assign(1, ch); return *this; }

    // Access
    int GetLength() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Like std::string::c_str, the pointer is valid only until this object is next modified or
    // destroyed.
    const char* GetString() const { return m_text.c_str(); }
    // The implicit conversion lets a CString be passed wherever const char* is expected; any
    // embedded NUL ends the text seen there.
    operator const char*() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    std::string& str() { return m_text; }
    std::string_view view() const { return m_text; }
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    // Both subscript overloads go through GetAt, so out-of-range indices throw std::out_of_range.
    char operator[](int index) const { return GetAt(index); }
    char operator[](std::size_t index) const { return GetAt(static_cast<int>(index)); }

    // Concatenation
    CString& operator+=(const CString& other) { m_text += other.m_text; return *this; }
    CString& operator+=(const char* text) { if (text) m_text += text; return *this; }
    CString& operator+=(std::string_view text) { m_text += text; return *this; }
    CString& operator+=(char ch) { m_text += ch; return *this; }
    // length is not checked: text must have at least length readable bytes.
    void Append(const char* text, int length) { m_text.append(text, static_cast<std::size_t>(length)); }
    void AppendChar(char ch) { m_text += ch; }

    // Comparison: Compare is byte-wise; CompareNoCase folds ASCII and Latin letters.
    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;
    // Collate is the plain byte comparison; no locale is consulted.
    int Collate(const char* other) const { return Compare(other); }
    int CollateNoCase(const char* other) const { return CompareNoCase(other); }

    // Extraction (out-of-range arguments are clamped, as callers expect of MFC)
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* charSet) const;
    CString SpanExcluding(const char* charSet) const;
    CString Tokenize(const char* tokens, int& start) const;

    // Search: -1 when not found
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* charSet) const;

    // Modification
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* chars);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* chars);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* chars);
    void Truncate(int length);

    // printf-style formatting; arguments are type-checked, a mismatch throws fmt::format_error.
    template <typename... Args> void Format(const char* format, const Args&... args) {
        // Each argument passes through FormatArg, so CString arguments become string_view and
        // others go unchanged.
        m_text = fmt::sprintf(format, Framework::Detail::FormatArg(args)...);
    }
    template <typename... Args> void AppendFormat(const char* format, const Args&... args) {
        m_text += fmt::sprintf(format, Framework::Detail::FormatArg(args)...);
    }
    // Format with a string-table message as the format text.
    template <typename... Args> void Format(unsigned int messageId, const Args&... args) {
        // When no module has the id, the format text is empty, so the result is empty.
        CString format;
        format.LoadString(messageId);
        // This calls the const char* overload, which applies FormatArg to the arguments.
        Format(format.GetString(), args...);
    }
    // Loads a text from the resource modules; false (and empty) when no module has it.
    bool LoadString(unsigned int id);

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    // A null pointer compares equal to an empty string.
    friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    // Ordering is byte-wise and case-sensitive; use CStringNoCaseLess for names.
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }
    friend bool operator>(const CString& a, const CString& b) { return b < a; }
    friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
    friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
    // A null right-hand pointer appends nothing.
    friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
    friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
    friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
    friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

private:
    std::string m_text;
};

KTWEB_API std::ostream& operator<<(std::ostream& out, const CString& text);

namespace Framework::Detail {
inline std::string_view FormatArg(const CString& value) { return value.view(); }
} // namespace Framework::Detail

// Case-insensitive ordering and hashing for maps keyed by names.
struct KTWEB_API CStringNoCaseLess {
    // b reaches CompareNoCase through the const char* conversion, so an embedded NUL ends its
    // compared text.
    bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
};

// The hash is case-sensitive, matching operator== rather than CStringNoCaseLess.
template <> struct std::hash<CString> {
    std::size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};

// Reusing the string_view formatter lets width, alignment and precision specs apply to CString
// arguments.
template <> struct fmt::formatter<CString> : fmt::formatter<std::string_view> {
    template <typename Ctx> auto format(const CString& s, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(s.view(), ctx);
    }
};

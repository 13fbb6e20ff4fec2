#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <fmt/printf.h>

#include <string>
#include <string_view>
#include <type_traits>

// The one way text values get into SQL. A value between single quotes has its quotes
// doubled, so a value can never end its literal early and change the statement. Pieces
// of SQL (conditions, clauses) travel as Sql::Fragment, a type of their own, so a value
// cannot be passed where SQL text is expected by mistake: Sql::Format quotes every
// text argument and puts only fragments in as they stand. A text argument must stand
// between single quotes in the statement, and must be valid UTF-8; single characters
// are not taken at all (a char formats as the character itself, unquoted).
namespace Kavo::Data::Sql {

// The text with every "'" doubled, for use between single quotes: O'Hara -> O''Hara.
KTWEB_API CString Quote(std::string_view text);

// A piece of SQL text that goes into a statement unchanged. Build it from literal SQL
// or with Fragment::Format (which quotes its text arguments), never from a value.
class Fragment {
public:
    Fragment() = default;
    explicit Fragment(const char* sql) : m_sql(sql) {}
    explicit Fragment(const CString& sql) : m_sql(sql) {}

    template <typename... Args> static Fragment Format(const char* format, const Args&... args);

    const CString& GetText() const { return m_sql; }
    bool IsEmpty() const { return m_sql.IsEmpty(); }

    Fragment& operator+=(const Fragment& other) { m_sql += other.m_sql; return *this; }
    friend Fragment operator+(Fragment a, const Fragment& b) { a += b; return a; }

private:
    CString m_sql;
};

// A LIKE pattern that matches text literally, for use with ESCAPE '!': "%", "_" and "!"
// get a "!" before them. Quote it like any value (pass it to Sql::Format as text).
KTWEB_API CString LikeLiteral(std::string_view text);

// The Jet date literal "#m/d/Y H:M:S#" of a date; empty for a null date.
KTWEB_API Fragment DateLiteral(const COleDateTime& date);

namespace Detail {
inline std::string Arg(const CString& value) { return std::move(Quote(value.view()).str()); }
inline std::string Arg(const char* value) { return std::move(Quote(value ? value : "").str()); }
inline std::string Arg(const std::string& value) { return std::move(Quote(value).str()); }
inline std::string Arg(std::string_view value) { return std::move(Quote(value).str()); }
inline std::string_view Arg(const Fragment& fragment) { return fragment.GetText().view(); }
template <typename T>
    requires std::is_arithmetic_v<T>
T Arg(T value) { return value; }
template <typename T>
    requires std::is_enum_v<T>
long long Arg(T value) { return static_cast<long long>(value); }

// An argument as FormatPlain takes it: a whole number, a text to quote, a fragment, or
// anything else (which leaves the formatting to fmt).
struct PlainArg {
    enum class Kind : unsigned char { Other, Integer, Text, Fragment };
    Kind kind = Kind::Other;
    long long integer = 0;
    std::string_view text;
};
inline PlainArg Plain(const CString& value) { return {PlainArg::Kind::Text, 0, value.view()}; }
inline PlainArg Plain(const char* value) { return {PlainArg::Kind::Text, 0, value ? value : ""}; }
inline PlainArg Plain(const std::string& value) { return {PlainArg::Kind::Text, 0, value}; }
inline PlainArg Plain(std::string_view value) { return {PlainArg::Kind::Text, 0, value}; }
inline PlainArg Plain(const Fragment& fragment) { return {PlainArg::Kind::Fragment, 0, fragment.GetText().view()}; }
template <typename T>
    requires std::is_arithmetic_v<T>
PlainArg Plain(T value) {
    // Signed whole numbers of int size and up print as themselves under %d; the rest
    // (bool, char, unsigned, floating point) are converted by fmt's rules.
    if constexpr (std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) >= sizeof(int))
        return {PlainArg::Kind::Integer, static_cast<long long>(value), {}};
    else
        return {};
}
template <typename T>
    requires std::is_enum_v<T>
PlainArg Plain(T value) { return {PlainArg::Kind::Integer, static_cast<long long>(value), {}}; }

// Formats without fmt when the format holds only %d (%i, %ld, %lld) for whole numbers,
// %s for texts and fragments, and %%, with exactly the arguments given; false
// otherwise, leaving out in any state. Statements are built by the thousand in
// listings, and this is what they use. Raises DatabaseException for a text argument
// outside single quotes or one that is not valid UTF-8.
KTWEB_API bool FormatPlain(std::string& out, const char* format, const PlainArg* args, std::size_t count);
// The same checks for a format that fmt formats: every text argument stands between
// single quotes (and is given whole: no precision), and is valid UTF-8; no %c.
KTWEB_API void CheckArguments(const char* format, const PlainArg* args, std::size_t count);

template <typename T>
inline constexpr bool kIsCharacter =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, wchar_t> || std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
    std::is_same_v<T, char32_t>;
} // namespace Detail

// printf-style statement text. Texts are quoted (the format supplies the surrounding
// quotes: "[Name]='%s'"), fragments go in as they stand, numbers as numbers. A text
// outside single quotes, or one that is not valid UTF-8, raises DatabaseException;
// SQL text goes in as a Fragment.
template <typename... Args> CString Format(const char* format, const Args&... args) {
    static_assert((!Detail::kIsCharacter<std::remove_cv_t<Args>> && ...),
                  "Sql::Format takes no single characters: pass a text (between quotes) or a number");
    const Detail::PlainArg plain[] = {Detail::Plain(args)..., Detail::PlainArg()};
    std::string out;
    if (Detail::FormatPlain(out, format, plain, sizeof...(Args))) return CString(std::move(out));
    Detail::CheckArguments(format, plain, sizeof...(Args));
    return CString(fmt::sprintf(format, Detail::Arg(args)...));
}

template <typename... Args> Fragment Fragment::Format(const char* format, const Args&... args) {
    return Fragment(Sql::Format(format, args...));
}

} // namespace Kavo::Data::Sql

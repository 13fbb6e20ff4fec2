/*
 * Builds SQL text from a printf-style format and typed arguments. CheckArguments and FormatPlain
 * walk the format with the same quote-state machine, where Step moves one character and Advance
 * skips ahead over inserted text, so each text argument is known to sit inside single quotes,
 * where doubling its quotes keeps it a value. Fragments go in as SQL and move the state on.
 * FormatPlain handles only %%, %d, %i and %s, while CheckArguments parses the full printf
 * conversion syntax; LikeLiteral, Quote and DateLiteral prepare single values.
 */
#include "Kavo/Data/SqlQuote.h"

#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DatabaseException.h"

#include <fmt/format.h>

#include <charconv>

namespace Kavo::Data::Sql {

// Puts '!' before each '%', '_' and '!', e.g. 50%_a becomes 50!%!_a.
CString LikeLiteral(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        if (c == '%' || c == '_' || c == '!') escaped += '!';
        escaped += c;
    }
    return CString(std::move(escaped));
}

// Doubles each single quote, e.g. O'Neil becomes O''Neil; no surrounding quotes are added, so the
// caller writes them.
CString Quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (const char ch : text) {
        out += ch;
        if (ch == '\'') out += '\'';
    }
    return CString(std::move(out));
}

namespace Detail {
namespace {

// Where the statement text stands: in SQL itself, or inside a quoted literal or name.
enum class Context : unsigned char { Code, Single, Double, Bracket, BackQuote };

// An opening quote, double quote, bracket or backquote in Code enters that context; inside one,
// only its own closing character returns to Code.
Context Step(Context context, char c) {
    switch (context) {
    case Context::Code:
        return c == '\'' ? Context::Single
             : c == '"'  ? Context::Double
             : c == '['  ? Context::Bracket
             : c == '`'  ? Context::BackQuote
                         : Context::Code;
    case Context::Single: return c == '\'' ? Context::Code : context; // a doubled quote leaves and comes back
    case Context::Double: return c == '"' ? Context::Code : context;
    case Context::Bracket: return c == ']' ? Context::Code : context;
    case Context::BackQuote: return c == '`' ? Context::Code : context;
    }
    return context;
}

// Jumps from one quote character to the next: the text between them cannot change the
// context, and statements are built by the thousand.
Context Advance(Context context, std::string_view text) {
    // Each pass finds the next character that can change the context, steps over it and resumes
    // past it, e.g. x = 'it''s' goes Code, Single, Code, Single, Code.
    for (std::size_t at = 0;;) {
        switch (context) {
        case Context::Code: at = text.find_first_of("'\"[`", at); break;
        case Context::Single: at = text.find('\'', at); break;
        case Context::Double: at = text.find('"', at); break;
        case Context::Bracket: at = text.find(']', at); break;
        case Context::BackQuote: at = text.find('`', at); break;
        }
        if (at == std::string_view::npos) return context;
        context = Step(context, text[at++]);
    }
}

// The message carries the reason, prefixed with "Sql::Format: ", and the format text; reasons give
// argument numbers and offsets, never argument values.
[[noreturn]] void Refuse(const char* format, const std::string& why) {
    throw DatabaseException(CString("Sql::Format: " + why), CString(format), 0);
}

// A text value may only stand inside single quotes, where its doubled quotes keep it a
// value: anywhere else it would be read as SQL.
void CheckText(const char* format, std::size_t number, std::string_view value, Context context) {
    if (context != Context::Single)
        Refuse(format, fmt::format("text argument {} stands outside single quotes; put it between quotes "
                                   "('%s') or pass SQL as Sql::Fragment",
                                   number));
    // A bad byte is reported by its hex value and offset, so the text itself is not echoed.
    const std::size_t bad = StringHelper::FindInvalidUtf8(value);
    if (bad != std::string_view::npos)
        Refuse(format, fmt::format("text argument {} is not valid UTF-8 (byte 0x{:02X} at offset {})", number,
                                   static_cast<unsigned char>(value[bad]), bad));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Parses each conversion as printf does (optional n$ position, flags, width, precision, length
// letters) only to learn which argument it takes and in what quote context; a null format, a
// format cut off mid-conversion or an index beyond count is left for the formatter to report.
void CheckArguments(const char* format, const PlainArg* args, std::size_t count) {
    if (!format) return;
    Context context = Context::Code;
    std::size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            context = Step(context, *p);
            continue;
        }
        ++p;
        // %% is a literal percent; the loop's ++p then moves past it.
        if (*p == '%') continue;
        std::size_t index = 0;
        bool positional = false;
        const char* digits = p;
        std::size_t number = 0;
        while (IsDigit(*p)) number = number * 10 + static_cast<std::size_t>(*p++ - '0');
        // Digits count as a position only when '$' follows and they are not zero; otherwise they
        // are a width and are read again below, e.g. %2$s takes index 1 while %12s takes the next
        // one.
        if (*p == '$' && p != digits && number > 0) {
            positional = true;
            index = number - 1;
            ++p;
        } else {
            p = digits;
        }
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        // A '*' width or precision consumes an argument of its own, so the sequential counter
        // moves past it.
        if (*p == '*') {
            ++p;
            ++next;
        } else {
            while (IsDigit(*p)) ++p;
        }
        bool precision = false;
        if (*p == '.') {
            precision = true;
            ++p;
            if (*p == '*') {
                ++p;
                ++next;
            } else {
                while (IsDigit(*p)) ++p;
            }
        }
        while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') ++p;
        if (!*p) return; // fmt reports the broken format
        if (*p == 'c') Refuse(format, "%c is not taken; pass a text between single quotes");
        // A positional conversion leaves next unchanged, so sequential numbering ignores it.
        if (!positional) index = next++;
        if (index >= count) continue;
        const PlainArg& arg = args[index];
        // A checked text argument leaves the context Single, because its quotes will be doubled.
        if (arg.kind == PlainArg::Kind::Text) {
            if (precision)
                Refuse(format, fmt::format("text argument {} must go in whole (no precision)", index + 1));
            CheckText(format, index + 1, arg.text, context);
        } else if (arg.kind == PlainArg::Kind::Fragment) {
            // A fragment is SQL, so its quotes and brackets change the context for the rest of the
            // format; other kinds leave it as it is.
            context = Advance(context, arg.text);
        }
    }
}

// Returns false for anything it does not handle (%c, flags, widths, positions, %s of a non-text, a
// trailing %, too few or too many arguments), leaving out partly written; a text argument outside
// single quotes or not valid UTF-8 throws instead.
bool FormatPlain(std::string& out, const char* format, const PlainArg* args, std::size_t count) {
    if (!format) return false;
    const std::string_view text(format);
    std::size_t size = text.size();
    // Reserves the format plus each argument's text with 8 spare bytes per argument; a longer
    // result only regrows.
    for (std::size_t i = 0; i < count; ++i) size += args[i].text.size() + 8;
    out.clear();
    out.reserve(size);
    std::size_t next = 0;
    Context context = Context::Code; // at out[scanned]
    // The context is brought up to date only when a text argument needs it, by running the output
    // from scanned onward, fragments and digits included, through Advance.
    std::size_t scanned = 0;
    // Runs of plain text are copied whole.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t percent = text.find('%', i);
        out.append(text.substr(i, percent - i));
        if (percent == std::string_view::npos) break;
        i = percent + 1;
        if (i >= text.size()) return false;
        if (text[i] == '%') {
            out += '%';
            continue;
        }
        // Accepts l or ll before the conversion; %ls and %lls fall through to the refusal below.
        const bool isLong = text[i] == 'l';
        if (isLong && ++i < text.size() && text[i] == 'l') ++i;
        if (i >= text.size() || next >= count) return false;
        const PlainArg& arg = args[next++];
        const char conversion = text[i];
        // to_chars writes plain decimal digits with a leading '-' for negatives, independent of
        // locale.
        if ((conversion == 'd' || conversion == 'i') && arg.kind == PlainArg::Kind::Integer) {
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof digits, arg.integer);
            out.append(digits, result.ptr);
        } else if (conversion == 's' && !isLong && arg.kind == PlainArg::Kind::Text) {
            std::string_view value = arg.text;
            context = Advance(context, std::string_view(out).substr(scanned));
            CheckText(format, next, value, context);
            // Copies up to and including each quote, then adds a second one: it's becomes it''s.
            for (std::size_t quote; (quote = value.find('\'')) != std::string_view::npos;) {
                out.append(value.substr(0, quote + 1));
                out += '\'';
                value.remove_prefix(quote + 1);
            }
            out.append(value);
            scanned = out.size(); // the doubled quotes leave the literal open
        } else if (conversion == 's' && !isLong && arg.kind == PlainArg::Kind::Fragment) {
            // Goes in as written; scanned stays put, so the next Advance reads this fragment's
            // quotes.
            out.append(arg.text);
        } else {
            return false;
        }
    }
    return next == count;
}

} // namespace Detail

// A null date yields an empty fragment; otherwise the date goes between # signs as month/day/year
// and 24-hour time with seconds.
Fragment DateLiteral(const COleDateTime& date) {
    if (date.IsNull()) return Fragment();
    return Fragment(date.Format("#%m/%d/%Y %H:%M:%S#"));
}

} // namespace Kavo::Data::Sql

#include "Kavo/Data/SqlQuote.h"

#include <charconv>

namespace Kavo::Data::Sql {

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

bool FormatPlain(std::string& out, const char* format, const PlainArg* args, std::size_t count) {
    if (!format) return false;
    const std::string_view text(format);
    std::size_t size = text.size();
    for (std::size_t i = 0; i < count; ++i) size += args[i].text.size() + 8;
    out.clear();
    out.reserve(size);
    std::size_t next = 0;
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
        const bool isLong = text[i] == 'l';
        if (isLong && ++i < text.size() && text[i] == 'l') ++i;
        if (i >= text.size() || next >= count) return false;
        const PlainArg& arg = args[next++];
        const char conversion = text[i];
        if ((conversion == 'd' || conversion == 'i') && arg.kind == PlainArg::Kind::Integer) {
            char digits[24];
            const auto result = std::to_chars(digits, digits + sizeof digits, arg.integer);
            out.append(digits, result.ptr);
        } else if (conversion == 's' && !isLong && arg.kind == PlainArg::Kind::Text) {
            std::string_view value = arg.text;
            for (std::size_t quote; (quote = value.find('\'')) != std::string_view::npos;) {
                out.append(value.substr(0, quote + 1));
                out += '\'';
                value.remove_prefix(quote + 1);
            }
            out.append(value);
        } else if (conversion == 's' && !isLong && arg.kind == PlainArg::Kind::Fragment) {
            out.append(arg.text);
        } else {
            return false;
        }
    }
    return next == count;
}

} // namespace Detail

Fragment DateLiteral(const COleDateTime& date) {
    if (date.IsNull()) return Fragment();
    return Fragment(date.Format("#%m/%d/%Y %H:%M:%S#"));
}

} // namespace Kavo::Data::Sql

#include "Kavo/Data/SqlQuote.h"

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

Fragment DateLiteral(const COleDateTime& date) {
    if (date.IsNull()) return Fragment();
    return Fragment(date.Format("#%m/%d/%Y %H:%M:%S#"));
}

} // namespace Kavo::Data::Sql

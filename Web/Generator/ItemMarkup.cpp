/*
 * Expands item markup: elements written as "<kt:tag attr="value" />" inside a template text are
 * replaced by the values of one item. ScanItemMarkup finds each element once, giving its kind,
 * name or format and its span, and also the span and a line-numbered problem for each malformed
 * one. AppendItemMarkup then copies the text between these spans and puts each element's value in
 * its place through IItemMarkupValues, so one scan can serve many items. Every value is
 * HTML-escaped unless the field reports its text as markup.
 */
#include "Web/Generator/ItemMarkup.h"

#include <fmt/format.h>

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Common::Webbing::Generator {

namespace {

// Every element starts with this; its tag name follows directly, with no blank between.
constexpr std::string_view Prefix = "<kt:";

bool IsTagChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Both views point into the scanned text and are valid only while that text lives.
struct Attribute {
    std::string_view Name;
    std::string_view Value;
};

// Reads one element starting at pos (at "<kt:"). On success fills element and returns
// true; otherwise sets why. end is always where reading stopped, the end of the span.
bool ReadElement(std::string_view text, std::size_t pos, std::string_view tag, ItemMarkup& element,
                 std::size_t& end, std::string& why) {
    // Reading starts right after "<kt:" and the tag name, where the first blank or attribute is
    // expected.
    std::size_t at = pos + Prefix.size() + tag.size();
    std::vector<Attribute> attributes;
    const auto stopAt = [&](std::size_t p) {
        // Up to and with a ">" that ends the tag, or before a "<" that starts the next one.
        end = p < text.size() && text[p] == '>' ? p + 1 : p;
    };
    // Reads attributes of the form name="value" or name='value', separated by blanks, until "/>";
    // reaching a "<" or the end of the text first means the tag is never closed.
    for (;;) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || text[at] == '<') {
            stopAt(at);
            why = "has no \"/>\"";
            return false;
        }
        if (text.compare(at, 2, "/>") == 0) {
            end = at + 2;
            break;
        }
        const std::size_t nameStart = at;
        while (at < text.size() && IsTagChar(text[at])) ++at;
        // For example, `<kt:field name=x/>` stops here because no quote follows "=", and the span
        // is then stretched to the tag's ">" so the whole tag is dropped.
        if (at == nameStart || at >= text.size() || text[at] != '=' || at + 1 >= text.size() ||
            (text[at + 1] != '"' && text[at + 1] != '\'')) {
            // When no name character is found at all (a stray ">" or other character), the tag is
            // taken as unclosed.
            why = at == nameStart ? "has no \"/>\"" : "has an attribute without a quoted value";
            while (at < text.size() && text[at] != '>' && text[at] != '<') ++at;
            stopAt(at);
            return false;
        }
        const std::string_view name = text.substr(nameStart, at - nameStart);
        const char quote = text[at + 1];
        const std::size_t valueStart = at + 2;
        at = valueStart;
        while (at < text.size() && text[at] != quote && text[at] != '<') ++at;
        if (at >= text.size() || text[at] != quote) {
            stopAt(at);
            why = fmt::format("has an unclosed value of \"{}\"", name);
            return false;
        }
        for (const Attribute& a : attributes) {
            if (a.Name == name) {
                // Steps past the closing quote and on to the tag's end, so the malformed span
                // covers the whole tag.
                ++at;
                while (at < text.size() && text[at] != '>' && text[at] != '<') ++at;
                stopAt(at);
                why = fmt::format("has \"{}\" twice", name);
                return false;
            }
        }
        attributes.push_back({name, text.substr(valueStart, at - valueStart)});
        ++at;
    }

    const auto find = [&](std::string_view name) -> const Attribute* {
        for (const Attribute& a : attributes)
            if (a.Name == name) return &a;
        return nullptr;
    };
    // The attributes each kind accepts; page-name, page-url and item-name leave this empty, so any
    // attribute on them is an error.
    std::vector<std::string_view> allowed;
    if (tag == "field" || tag == "label") {
        element.Kind = tag == "field" ? ItemMarkup::KindField : ItemMarkup::KindLabel;
        const Attribute* name = find("name");
        if (!name || name->Value.empty()) {
            why = "needs a name";
            return false;
        }
        element.Name = CString(name->Value);
        allowed = {"name"};
    } else if (tag == "page-name" || tag == "page-url" || tag == "item-name") {
        element.Kind = tag == "page-name"  ? ItemMarkup::KindPageName
                       : tag == "page-url" ? ItemMarkup::KindPageUrl
                                           : ItemMarkup::KindItemName;
    } else if (tag == "date") {
        element.Kind = ItemMarkup::KindDate;
        const Attribute* format = find("format");
        // Without a format, or with an empty one, dates show as year-month-day.
        element.Format = format && !format->Value.empty() ? CString(format->Value) : CString("%Y-%m-%d");
        allowed = {"format"};
    } else {
        why = "is no known element";
        return false;
    }
    // Checked only once the kind is known, so an unknown element is reported before its attributes
    // are.
    for (const Attribute& a : attributes) {
        bool known = false;
        for (std::string_view name : allowed) known = known || a.Name == name;
        if (!known) {
            why = fmt::format("has an unknown attribute \"{}\"", a.Name);
            return false;
        }
    }
    // Begin and End are set only on success; a failed element is described by end and why alone.
    element.Begin = pos;
    element.End = end;
    return true;
}

} // namespace

ItemMarkupScan ScanItemMarkup(std::string_view text) {
    ItemMarkupScan scan;
    std::size_t pos = 0;
    // Line numbers are counted lazily: pos only grows, so lineCountedTo only moves forward and the
    // text is walked once for all problems.
    std::size_t lineCountedTo = 0;
    int line = 1;
    while ((pos = text.find(Prefix, pos)) != std::string_view::npos) {
        std::size_t at = pos + Prefix.size();
        while (at < text.size() && IsTagChar(text[at])) ++at;
        const std::string_view tag = text.substr(pos + Prefix.size(), at - pos - Prefix.size());
        // These are left where they are, neither element nor malformed, so AppendItemMarkup copies
        // them unchanged.
        if (tag == "grid" || tag == "param") {
            pos = at;
            continue;
        }
        ItemMarkup element;
        std::size_t end = at;
        std::string why;
        // For example "<kt: x>": no tag character follows the prefix, and the span runs to the ">"
        // when there is one.
        if (tag.empty()) {
            why = "has no element name";
            while (end < text.size() && text[end] != '>' && text[end] != '<') ++end;
            if (end < text.size() && text[end] == '>') ++end;
        } else if (ReadElement(text, pos, tag, element, end, why)) {
            scan.Elements.push_back(std::move(element));
            pos = end;
            continue;
        }
        for (; lineCountedTo < pos; ++lineCountedTo)
            if (text[lineCountedTo] == '\n') ++line;
        scan.Problems.push_back({line, CString(fmt::format("<kt:{}> {}", tag, why))});
        scan.Malformed.emplace_back(pos, end);
        // Guarantees progress even if a span were empty, so the loop always ends.
        pos = end > pos ? end : pos + 1;
    }
    return scan;
}

namespace {

// The date's text in format, escaped. Items stored together share their stamp, and a
// database's rows all show the database's: the text of the last date asked for is kept.
void AppendDate(std::string& out, const COleDateTime& date, const CString& format) {
    // A one-entry cache per thread, compared on status, the exact bytes of the DATE value and the
    // format, so only an identical request reuses the text.
    thread_local struct {
        bool set = false;
        COleDateTime::DateTimeStatus status = COleDateTime::valid;
        DATE value = 0;
        std::string format, text;
    } last;
    const DATE value = date.GetOleDate();
    if (!last.set || last.status != date.GetStatus() || std::memcmp(&last.value, &value, sizeof value) != 0 ||
        last.format != format.view()) {
        // If making the text does not finish, the cache stays unset and the partial text is never
        // reused.
        last.set = false; // until the text is made
        last.text.clear();
        AppendEscapedHtml(last.text, date.Format(format.GetString()).view());
        last.status = date.GetStatus();
        last.value = value;
        last.format = format.view();
        last.set = true;
    }
    out += last.text;
}

} // namespace

void AppendEscapedHtml(std::string& out, std::string_view text) {
    // Most text needs no escaping: runs between the characters to escape are copied whole.
    static constexpr auto escapes = [] {
        std::array<unsigned char, 256> table{};
        table['&'] = 1;
        table['<'] = 2;
        table['>'] = 3;
        table['"'] = 4;
        table['\''] = 5;
        return table;
    }();
    static constexpr std::string_view references[] = {"", "&amp;", "&lt;", "&gt;", "&quot;", "&#39;"};
    const char* const data = text.data();
    const std::size_t size = text.size();
    // Start of the stretch not yet copied; it stays 0 until the first escape, so clean bytes
    // skipped by the block loop are copied in one append.
    std::size_t run = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first block with one to escape; a short rest is
    // looked at in a copy, as reading past the text is not allowed.
    const auto anyToEscape = [](const char* block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const auto is = [&](char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_or_si128(is('&'), is('<')), _mm_or_si128(is('>'), is('"'))),
                                          is('\''));
        return _mm_movemask_epi8(hits) != 0;
    };
    while (at + 16 <= size && !anyToEscape(data + at)) at += 16;
    if (at < size && size - at < 16) {
        // Zero padding cannot cause a false hit, because a zero byte is not among the characters
        // to escape.
        char rest[16] = {};
        std::memcpy(rest, data + at, size - at);
        // A clean rest ends the scan: the scalar loop is skipped and the final append copies
        // everything from run.
        if (!anyToEscape(rest)) at = size;
    }
#endif
    // Example "a<b": at 1 has kind 2, so "a" and then "&lt;" are appended and run becomes 2; the
    // final append adds "b", giving "a&lt;b".
    for (; at < size; ++at) {
        const unsigned char kind = escapes[static_cast<unsigned char>(data[at])];
        if (kind == 0) continue;
        out.append(data + run, at - run);
        out.append(references[kind]);
        run = at + 1;
    }
    out.append(data + run, size - run);
}

// False when the item has no such field; a field that says its text is markup goes out raw, and
// any other text is escaped.
bool IItemMarkupValues::AppendFieldText(std::string& out, const CString& name) const {
    CString text;
    bool isMarkup = false;
    if (!GetFieldText(name, text, isMarkup)) return false;
    if (isMarkup)
        out.append(text.view());
    else
        AppendEscapedHtml(out, text.view());
    return true;
}

CString EscapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendEscapedHtml(out, text);
    return CString(std::move(out));
}

CString RenderItemMarkup(std::string_view text, const IItemMarkupValues& values, std::vector<MarkupProblem>* problems) {
    return RenderItemMarkup(text, ScanItemMarkup(text), values, problems);
}

// Callers that render many items with one template can scan it once and pass the scan here.
CString RenderItemMarkup(std::string_view text, const ItemMarkupScan& scan, const IItemMarkupValues& values,
                         std::vector<MarkupProblem>* problems) {
    std::string out;
    // Room for the values too: the text alone is mostly too short.
    out.reserve(text.size() * 2);
    AppendItemMarkup(out, text, scan, values, problems);
    return CString(std::move(out));
}

void AppendItemMarkup(std::string& out, std::string_view text, const ItemMarkupScan& scan,
                      const IItemMarkupValues& values, std::vector<MarkupProblem>* problems) {
    // Scan problems come first; missing fields found while rendering are appended after them, in
    // text order.
    if (problems && !scan.Problems.empty())
        problems->insert(problems->end(), scan.Problems.begin(), scan.Problems.end());

    if (out.capacity() < out.size() + text.size()) out.reserve(out.size() + text.size());
    std::size_t copied = 0;
    auto element = scan.Elements.begin();
    auto malformed = scan.Malformed.begin();
    std::size_t lineCountedTo = 0;
    int line = 1;
    // Reused across labels so each lookup need not allocate a new buffer.
    CString value; // one buffer for the labels of all elements
    // Merges the two span lists, each ascending by start because the scan moves forward; spans
    // never overlap, so copied never goes backwards.
    while (element != scan.Elements.end() || malformed != scan.Malformed.end()) {
        const bool takeElement = malformed == scan.Malformed.end() ||
                                 (element != scan.Elements.end() && element->Begin < malformed->first);
        const std::size_t begin = takeElement ? element->Begin : malformed->first;
        const std::size_t end = takeElement ? element->End : malformed->second;
        out.append(text.substr(copied, begin - copied));
        copied = end;
        // A malformed span is dropped from the output: copied moves past it and nothing is
        // appended for it.
        if (!takeElement) {
            ++malformed;
            continue;
        }
        const ItemMarkup& e = *element++;
        // Reported only when the caller asked for problems; lines are counted lazily as in the
        // scan, since elements come in ascending order.
        const auto missingField = [&] {
            if (!problems) return;
            for (; lineCountedTo < e.Begin; ++lineCountedTo)
                if (text[lineCountedTo] == '\n') ++line;
            problems->push_back({line, CString(fmt::format("no field named \"{}\"", e.Name.GetString()))});
        };
        switch (e.Kind) {
        case ItemMarkup::KindField:
            if (!values.AppendFieldText(out, e.Name)) missingField();
            break;
        case ItemMarkup::KindLabel:
            value.Empty();
            if (!values.GetFieldLabel(e.Name, value))
                missingField();
            else
                AppendEscapedHtml(out, value.view());
            break;
        case ItemMarkup::KindPageName: AppendEscapedHtml(out, values.GetPageName().view()); break;
        case ItemMarkup::KindPageUrl: AppendEscapedHtml(out, values.GetPageUrl().view()); break;
        case ItemMarkup::KindItemName: AppendEscapedHtml(out, values.GetItemName().view()); break;
        case ItemMarkup::KindDate: AppendDate(out, values.GetDate(), e.Format); break;
        }
    }
    // Copies the text after the last span, or the whole text when there were no spans.
    out.append(text.substr(copied));
}

} // namespace Common::Webbing::Generator

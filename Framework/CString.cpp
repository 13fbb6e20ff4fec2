/*
 * Implements the out-of-line CString members on its single std::string, with every position and
 * length counted in bytes. Caller positions and counts go through Clamp, so negative or oversized
 * values shrink to the string's bounds; the explicit throws are confined to GetAt and SetAt.
 * Searches return -1 for std::string::npos through ToIndex. Case changes and case-insensitive
 * comparison past ASCII are handed to Framework text functions, and LoadString to the resource
 * lookup.
 */
#include "Framework/CString.h"

#include "Framework/ResourceModule.h"
#include "Framework/TextCase.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>

namespace {

// The character set used by the argumentless Trim, TrimLeft and TrimRight.
constexpr const char* kWhitespace = " \t\r\n\v\f";

// Negative values become 0 and large ones become max: Clamp(-3, 5) is 0 and Clamp(9, 5) is 5.
std::size_t Clamp(int value, std::size_t max) {
    if (value < 0) return 0;
    return std::min(static_cast<std::size_t>(value), max);
}

int ToIndex(std::size_t pos) { return pos == std::string::npos ? -1 : static_cast<int>(pos); }

} // namespace

// A null pointer or a non-positive length gives an empty string; otherwise exactly length bytes
// are copied, embedded NULs included.
CString::CString(const char* text, int length) {
    if (text && length > 0) m_text.assign(text, static_cast<std::size_t>(length));
}

CString::CString(char ch, int count) {
    if (count > 0) m_text.assign(static_cast<std::size_t>(count), ch);
}

char CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CString::GetAt: index out of range");
    return m_text[static_cast<std::size_t>(index)];
}

void CString::SetAt(int index, char ch) {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CString::SetAt: index out of range");
    m_text[static_cast<std::size_t>(index)] = ch;
}

// A null argument compares as empty, and the magnitude std::string::compare returns is reduced to
// -1, 0 or 1.
int CString::Compare(const char* other) const {
    const int r = m_text.compare(other ? other : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* other) const {
    const std::string_view a = m_text;
    const std::string_view b = other ? std::string_view(other) : std::string_view();
    // Names are mostly ASCII: their common ASCII start is folded here byte by byte, and
    // only from the first other byte on are they decoded as text.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // From the first byte at or above 0x80 in either string, the rest is compared by
        // Framework::CompareNoCase; everything before index i already matched.
        if ((ca | cb) >= 0x80) return Framework::CompareNoCase(a.substr(i), b.substr(i));
        // Adding 32 lowercases ASCII A–Z; all other bytes compare as they are.
        const int la = ca >= 'A' && ca <= 'Z' ? ca + 32 : ca;
        const int lb = cb >= 'A' && cb <= 'Z' ? cb + 32 : cb;
        if (la != lb) return la < lb ? -1 : 1;
    }
    // When the common prefix matches, the longer string is greater: "abc" against "ABCD" gives -1.
    return a.size() > common ? 1 : (b.size() > common ? -1 : 0);
}

CString CString::Mid(int first) const {
    const std::size_t start = Clamp(first, m_text.size());
    return CString(m_text.substr(start));
}

CString CString::Mid(int first, int count) const {
    const std::size_t start = Clamp(first, m_text.size());
    // The count is clamped to what remains after start: Mid(3, 10) on "hello" gives "lo".
    return CString(m_text.substr(start, Clamp(count, m_text.size() - start)));
}

CString CString::Left(int count) const { return CString(m_text.substr(0, Clamp(count, m_text.size()))); }

CString CString::Right(int count) const {
    const std::size_t n = Clamp(count, m_text.size());
    // A count longer than the string returns the whole string: Right(10) on "abc" gives "abc".
    return CString(m_text.substr(m_text.size() - n));
}

CString CString::SpanIncluding(const char* charSet) const {
    // A null set acts as an empty set, so nothing matches it and the result is empty.
    const std::size_t end = m_text.find_first_not_of(charSet ? charSet : "");
    return CString(m_text.substr(0, end));
}

CString CString::SpanExcluding(const char* charSet) const {
    // With no delimiter found, end is npos and substr returns the whole string.
    const std::size_t end = m_text.find_first_of(charSet ? charSet : "");
    return CString(m_text.substr(0, end));
}

// start works as a cursor: leading delimiters are skipped, one token is returned and start moves
// past its delimiter. On "a,,b" with ",": "a" with start 2, then "b" with start 4, then empty with
// start -1.
CString CString::Tokenize(const char* tokens, int& start) const {
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    const char* set = tokens ? tokens : "";
    std::size_t begin = m_text.find_first_not_of(set, static_cast<std::size_t>(start));
    if (begin == std::string::npos) {
        start = -1;
        return CString();
    }
    std::size_t end = m_text.find_first_of(set, begin);
    if (end == std::string::npos) end = m_text.size();
    // The min keeps start at most the length, so the call after the last token ends at the range
    // check.
    start = static_cast<int>(std::min(end + 1, m_text.size()));
    return CString(m_text.substr(begin, end - begin));
}

int CString::Find(char ch, int start) const {
    // start equal to the length is accepted and simply finds nothing.
    if (start < 0 || start > GetLength()) return -1;
    return ToIndex(m_text.find(ch, static_cast<std::size_t>(start)));
}

int CString::Find(const char* sub, int start) const {
    if (start < 0 || start > GetLength() || !sub) return -1;
    return ToIndex(m_text.find(sub, static_cast<std::size_t>(start)));
}

int CString::ReverseFind(char ch) const { return ToIndex(m_text.rfind(ch)); }

int CString::FindOneOf(const char* charSet) const {
    if (!charSet || !*charSet) return -1;
    return ToIndex(m_text.find_first_of(charSet));
}

CString& CString::MakeUpper() {
    m_text = Framework::ToUpperText(m_text);
    return *this;
}

CString& CString::MakeLower() {
    m_text = Framework::ToLowerText(m_text);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

int CString::Replace(char oldChar, char newChar) {
    int count = 0;
    for (char& c : m_text) {
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText) {
    // An empty pattern would match at every position, so it is refused and 0 is returned.
    if (!oldText || !*oldText) return 0;
    const std::string_view from(oldText);
    const std::string_view to(newText ? newText : "");
    std::size_t pos = m_text.find(from);
    if (pos == std::string::npos) return 0;
    std::string out;
    out.reserve(m_text.size());
    std::size_t last = 0;
    int count = 0;
    // Matches are replaced left to right without overlap, with each search resuming after the
    // previous match: in "aaa", "aa" is replaced once.
    while (pos != std::string::npos) {
        out.append(m_text, last, pos - last);
        out.append(to);
        last = pos + from.size();
        ++count;
        pos = m_text.find(from, last);
    }
    out.append(m_text, last, std::string::npos);
    // Building into a separate buffer means matches are sought only in the original text, never in
    // inserted replacement text.
    m_text.swap(out);
    return count;
}

int CString::Remove(char ch) {
    const auto before = m_text.size();
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return static_cast<int>(before - m_text.size());
}

int CString::Insert(int index, char ch) {
    // An out-of-range index inserts at the end, and the new length is returned.
    m_text.insert(Clamp(index, m_text.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text) {
    if (text) m_text.insert(Clamp(index, m_text.size()), text);
    return GetLength();
}

int CString::Delete(int index, int count) {
    const std::size_t start = Clamp(index, m_text.size());
    m_text.erase(start, Clamp(count, m_text.size() - start));
    return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* chars) { return TrimRight(chars).TrimLeft(chars); }
CString& CString::TrimLeft() { return TrimLeft(kWhitespace); }
CString& CString::TrimRight() { return TrimRight(kWhitespace); }

// The one-character set is a C string; for ch == '\0' it would be empty, so the text is returned
// unchanged.
CString& CString::TrimLeft(char ch) {
    const char set[2] = {ch, '\0'};
    return ch ? TrimLeft(set) : *this;
}

CString& CString::TrimRight(char ch) {
    const char set[2] = {ch, '\0'};
    return ch ? TrimRight(set) : *this;
}

CString& CString::TrimLeft(const char* chars) {
    const std::size_t begin = m_text.find_first_not_of(chars ? chars : "");
    // When every character is in the set, the whole text is cleared.
    if (begin == std::string::npos) m_text.clear();
    else m_text.erase(0, begin);
    return *this;
}

CString& CString::TrimRight(const char* chars) {
    const std::size_t end = m_text.find_last_not_of(chars ? chars : "");
    if (end == std::string::npos) m_text.clear();
    else m_text.erase(end + 1);
    return *this;
}

void CString::Truncate(int length) {
    // Truncate only shortens: negative lengths and lengths at or beyond the current one are
    // ignored.
    if (length >= 0 && length < GetLength()) m_text.resize(static_cast<std::size_t>(length));
}

bool CString::LoadString(unsigned int id) { return Framework::LoadResourceString(id, *this); }

std::ostream& operator<<(std::ostream& out, const CString& text) { return out << text.view(); }

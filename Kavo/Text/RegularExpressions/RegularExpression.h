#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Text/RegularExpressions/RegularExpressionException.h"
#include "Kavo/Text/RegularExpressions/RegularExpressionMatch.h"

#include <boost/shared_ptr.hpp>

#include <memory>
#include <vector>

namespace Kavo::Text::RegularExpressions {

// Pattern options. As flag text (stored with folder rules, written by callers) each has
// a letter: "i", "m", "s", "x", "g"; letters may come in any order and letter case.
enum class RegexFlags : unsigned int {
    None = 0,
    IgnoreCase = 1u << 0, // "i": case-insensitive, Unicode-aware (Ä matches ä)
    Multiline = 1u << 1,  // "m": ^ and $ also match at line breaks (LF, CR or CRLF)
    DotAll = 1u << 2,     // "s": "." also matches line breaks
    Extended = 1u << 3,   // "x": white space and #-comments in the pattern are ignored
    // "g": every match. Execute, Replace and Split always work on every match, so this
    // flag changes nothing; it is accepted because flag texts such as "gi" are common.
    Global = 1u << 4,
};
constexpr RegexFlags operator|(RegexFlags a, RegexFlags b) {
    return static_cast<RegexFlags>(static_cast<unsigned int>(a) | static_cast<unsigned int>(b));
}
constexpr RegexFlags operator&(RegexFlags a, RegexFlags b) {
    return static_cast<RegexFlags>(static_cast<unsigned int>(a) & static_cast<unsigned int>(b));
}
constexpr bool HasFlag(RegexFlags flags, RegexFlags flag) { return (flags & flag) != RegexFlags::None; }

using RegularExpressionMatchPtr = boost::shared_ptr<RegularExpressionMatch>;
using RegularExpressionMatchList = std::vector<RegularExpressionMatchPtr>;

// A Perl-compatible regular expression (PCRE2) over UTF-8 text. Patterns and subjects are
// UTF-8; \w, \b, \d and case folding know letters beyond ASCII. The pattern is compiled
// (with JIT) on first use and kept until the pattern or the flags change. Positions and
// lengths in results count bytes.
//
// Errors: an invalid pattern or flag text raises RegularExpressionException (on first
// use, or from Compile()); so do invalid UTF-8 in a subject and runaway backtracking.
//
// Threading: an object is not safe to share between threads (it caches its compiled
// form); copies are independent.
class KTWEB_API RegularExpression {
public:
    RegularExpression();
    explicit RegularExpression(const CString& pattern, RegexFlags flags = RegexFlags::None);
    RegularExpression(const CString& pattern, const CString& flags);
    RegularExpression(const CString& pattern, const char* flags) : RegularExpression(pattern, CString(flags)) {}
    ~RegularExpression();
    RegularExpression(const RegularExpression& other);
    RegularExpression& operator=(const RegularExpression& other);
    RegularExpression(RegularExpression&&) noexcept;
    RegularExpression& operator=(RegularExpression&&) noexcept;

    const CString& GetPattern() const { return m_pattern; }
    void PutPattern(const CString& pattern);
    RegexFlags GetFlags() const { return m_flags; }
    void PutFlags(RegexFlags flags);
    // Flag letters as described at RegexFlags; any other character raises RegularExpressionException.
    void PutFlags(const CString& flags);
    void PutFlags(const char* flags) { PutFlags(CString(flags)); }
    static RegexFlags ParseFlags(const CString& flags);

    // Compiles now (it otherwise happens on first use), so that a bad pattern shows early.
    void Compile() const;

    // True when the pattern matches anywhere in text.
    bool Test(const CString& text) const;
    // Empties matches and fills it with every non-overlapping match, left to right.
    // Returns the number of matches.
    int Execute(const CString& text, RegularExpressionMatchList& matches) const;
    // Replaces every match. In replacement, "$1" or "${1}" inserts group 1, "$0" the
    // whole match, "${name}" a named group, "$$" a dollar sign; a group that did not take
    // part inserts nothing; other text is literal (backslashes included).
    CString Replace(const CString& text, const CString& replacement) const;
    // Empties parts and fills it with the texts between matches, in order. Captured
    // groups are not added. An empty match at the very start or end of the text does not
    // split; "a;b;" gives "a", "b", "" and an empty text gives one empty part.
    void Split(const CString& text, std::vector<CString>& parts) const;

    // A pattern matching text literally (every ASCII character that is not a letter, digit
    // or "_" is escaped; control characters as \x{..}).
    static CString Escape(const CString& text);
    // A replacement inserting text literally ("$" doubled).
    static CString EscapeReplacement(const CString& text);

    // The compiled pattern (opaque).
    struct Compiled;

private:
    const Compiled& GetCompiled() const;

    CString m_pattern;
    RegexFlags m_flags = RegexFlags::None;
    mutable std::unique_ptr<Compiled> m_compiled;
};

} // namespace Kavo::Text::RegularExpressions

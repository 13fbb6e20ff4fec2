/*
 * Wraps PCRE2 behind RegularExpression. The pattern and flags are stored, and GetCompiled turns
 * them into a Compiled (code, match data, match context and an optional JIT stack) on first use.
 * That form is cached until PutPattern, PutFlags or copy assignment drops it. Test, Execute,
 * Replace and Split all drive ForEachMatch, which walks the matches left to right and hands each
 * one's offset vector to a callback; Replace first parses its replacement text into literal and
 * group pieces. Failures from flag parsing, compiling, matching or a bad group reference all
 * surface as RegularExpressionException, whose message ComposeMessage builds.
 */
#include "Kavo/Text/RegularExpressions/RegularExpression.h"

// Must be defined before pcre2.h is included; it selects the 8-bit code unit functions that UTF-8
// patterns and subjects use.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace Kavo::Text::RegularExpressions {

// ---------------------------------------------------------------- exception and match

namespace {
// A non-negative offset marks a compile error and is named in the message; -1, the default, gives
// the shorter form.
CString ComposeMessage(const CString& pattern, const CString& message, int errorOffset) {
    CString text;
    if (errorOffset >= 0) text.Format("Invalid regular expression \"%s\": %s at offset %d", pattern, message, errorOffset);
    else text.Format("Regular expression \"%s\": %s", pattern, message);
    return text;
}
} // namespace

RegularExpressionException::RegularExpressionException(const CString& pattern, const CString& message, int errorOffset)
    : Kavo::Exception(ComposeMessage(pattern, message, errorOffset).GetString()), m_pattern(pattern),
      m_errorOffset(errorOffset) {}

RegularExpressionException::~RegularExpressionException() = default;

const RegularExpressionGroup& RegularExpressionMatch::GetGroup(int number) const {
    // A shared default group (Success false, Index -1, empty Value) is handed out for any number
    // outside m_groups, so callers never index past the vector.
    static const RegularExpressionGroup unmatched;
    if (number < 0 || static_cast<std::size_t>(number) >= m_groups.size()) return unmatched;
    return m_groups[static_cast<std::size_t>(number)];
}

// ---------------------------------------------------------------- compiled form

struct RegularExpression::Compiled {
    pcre2_code* code = nullptr;
    pcre2_match_data* matchData = nullptr;
    pcre2_match_context* matchContext = nullptr;
    pcre2_jit_stack* jitStack = nullptr;
    int captureCount = 0;

    Compiled() = default;
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;
    // Also runs for a partly built object when GetCompiled throws part way, releasing the members
    // set so far.
    ~Compiled() {
        pcre2_jit_stack_free(jitStack);
        pcre2_match_context_free(matchContext);
        pcre2_match_data_free(matchData);
        pcre2_code_free(code);
    }
};

namespace {

// Asks PCRE2 for the text of an error code; a negative length means no text was written, and the
// bare number is used instead.
CString ErrorText(int errorCode) {
    PCRE2_UCHAR buffer[256];
    int length = pcre2_get_error_message(errorCode, buffer, sizeof buffer);
    if (length < 0) return CString(fmt::format("error {}", errorCode));
    return CString(reinterpret_cast<const char*>(buffer), length);
}

uint32_t CompileOptions(RegexFlags flags) {
    // UTF and UCP are set whatever the flags, so patterns are read as UTF-8 and character classes
    // use Unicode properties.
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    if (HasFlag(flags, RegexFlags::IgnoreCase)) options |= PCRE2_CASELESS;
    if (HasFlag(flags, RegexFlags::Multiline)) options |= PCRE2_MULTILINE;
    if (HasFlag(flags, RegexFlags::DotAll)) options |= PCRE2_DOTALL;
    if (HasFlag(flags, RegexFlags::Extended)) options |= PCRE2_EXTENDED;
    return options;
}

// Letters are ORed in, so repeats are harmless, and spaces, tabs and commas are skipped: "g, i"
// gives Global | IgnoreCase. The pattern is passed only so the exception can name it.
RegexFlags ParseFlagText(const CString& flags, const CString& pattern) {
    RegexFlags result = RegexFlags::None;
    for (char c : flags.view()) {
        switch (c) {
        case 'i': case 'I': result = result | RegexFlags::IgnoreCase; break;
        case 'm': case 'M': result = result | RegexFlags::Multiline; break;
        case 's': case 'S': result = result | RegexFlags::DotAll; break;
        case 'x': case 'X': result = result | RegexFlags::Extended; break;
        case 'g': case 'G': result = result | RegexFlags::Global; break;
        case ' ': case '\t': case ',': break;
        default: {
            CString message;
            message.Format("invalid flags \"%s\" (unknown flag \"%c\"; known are i, m, s, x and g)", flags, c);
            throw RegularExpressionException(pattern, message);
        }
        }
    }
    return result;
}

// Runs the compiled pattern over text, calling onMatch(ovector) for every match, left to
// right, the way Perl's global matching does: after an empty match the next attempt must
// not be empty at the same place, or it starts one character further on.
template <typename OnMatch>
void ForEachMatch(const RegularExpression::Compiled& compiled, const CString& pattern, std::string_view text,
                  bool firstOnly, OnMatch onMatch) {
    auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    const PCRE2_SIZE length = text.size();
    PCRE2_SIZE start = 0;
    // options is 0 only on the first attempt, when PCRE2 checks the whole subject for valid UTF-8;
    // every later attempt passes PCRE2_NO_UTF_CHECK to skip that repeated scan.
    uint32_t options = 0;
    for (;;) {
        int rc = pcre2_match(compiled.code, subject, length, start, options, compiled.matchData, compiled.matchContext);
        if (rc == PCRE2_ERROR_NOMATCH) {
            // A plain failure (the first attempt, or a search after stepping forward) means there
            // are no more matches; only a failed anchored non-empty retry after an empty match
            // steps on.
            if (options == 0 || (options & PCRE2_NOTEMPTY_ATSTART) == 0) return;
            // No non-empty match at the place of the empty one: move on one character
            // (a CRLF line end counts as one).
            if (start >= length) return;
            if (text[start] == '\r' && start + 1 < length && text[start + 1] == '\n') ++start;
            // Skipping UTF-8 continuation bytes (10xxxxxx) keeps start on a character boundary,
            // which PCRE2_NO_UTF_CHECK relies on.
            ++start;
            while (start < length && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
            options = PCRE2_NO_UTF_CHECK;
            continue;
        }
        if (rc < 0) {
            // Codes from PCRE2_ERROR_UTF8_ERR1 down to PCRE2_ERROR_UTF8_ERR21 are the UTF-8
            // validity errors; for these, pcre2_get_startchar gives the offset of the bad
            // character.
            if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
                CString message;
                message.Format("the text is not valid UTF-8 (%s at offset %d)", ErrorText(rc),
                               static_cast<long long>(pcre2_get_startchar(compiled.matchData)));
                throw RegularExpressionException(pattern, message);
            }
            throw RegularExpressionException(pattern, ErrorText(rc));
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(compiled.matchData);
        // \K inside a lookaround can set the start past the end, which would give callers a
        // negative length.
        if (ovector[0] > ovector[1])
            throw RegularExpressionException(pattern, "\\K in a lookaround put the match start after its end");
        onMatch(ovector);
        if (firstOnly) return;
        start = ovector[1];
        options = PCRE2_NO_UTF_CHECK;
        // After an empty match the next attempt is anchored at the same place and must not be
        // empty; when it fails, the no-match branch above steps one character on. "x*" over "ab"
        // thus reports empty matches at 0, 1 and 2, and the empty match at the end of the text is
        // the last one.
        if (ovector[0] == ovector[1]) {
            if (start >= length) return;
            options |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
        }
    }
}

// Narrows a PCRE2 byte offset to the int used by groups and exception offsets.
int CheckedInt(PCRE2_SIZE value) { return static_cast<int>(value); }

} // namespace

// ---------------------------------------------------------------- RegularExpression

RegularExpression::RegularExpression() = default;

RegularExpression::RegularExpression(const CString& pattern, RegexFlags flags) : m_pattern(pattern), m_flags(flags) {}

RegularExpression::RegularExpression(const CString& pattern, const CString& flags)
    : m_pattern(pattern), m_flags(ParseFlagText(flags, pattern)) {}

RegularExpression::~RegularExpression() = default;

// The compiled form is not copied: the copy compiles its own on first use, which keeps copies
// independent.
RegularExpression::RegularExpression(const RegularExpression& other) : m_pattern(other.m_pattern), m_flags(other.m_flags) {}

RegularExpression& RegularExpression::operator=(const RegularExpression& other) {
    if (this != &other) {
        m_pattern = other.m_pattern;
        m_flags = other.m_flags;
        // The pattern or flags may now differ, so the cached compiled form is dropped and rebuilt
        // on next use.
        m_compiled.reset();
    }
    return *this;
}

RegularExpression::RegularExpression(RegularExpression&&) noexcept = default;
RegularExpression& RegularExpression::operator=(RegularExpression&&) noexcept = default;

void RegularExpression::PutPattern(const CString& pattern) {
    // Setting the same pattern keeps the compiled form and avoids a recompile.
    if (pattern == m_pattern) return;
    m_pattern = pattern;
    m_compiled.reset();
}

void RegularExpression::PutFlags(RegexFlags flags) {
    if (flags == m_flags) return;
    m_flags = flags;
    m_compiled.reset();
}

void RegularExpression::PutFlags(const CString& flags) { PutFlags(ParseFlagText(flags, m_pattern)); }

// No object is at hand, so a bad flag text raises an exception naming an empty pattern.
RegexFlags RegularExpression::ParseFlags(const CString& flags) { return ParseFlagText(flags, CString()); }

void RegularExpression::Compile() const { GetCompiled(); }

// m_compiled is assigned only after every step has succeeded, so a throw leaves no half-built
// cache, and the next call tries again (and throws again for a bad pattern). The local unique_ptr
// releases whatever was built when a step throws.
const RegularExpression::Compiled& RegularExpression::GetCompiled() const {
    if (m_compiled) return *m_compiled;
    auto compiled = std::make_unique<Compiled>();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // Texts may carry Windows line ends: "$", "^" (with "m") and "." treat CR, LF and CRLF alike.
    std::unique_ptr<pcre2_compile_context, void (*)(pcre2_compile_context*)> context(pcre2_compile_context_create(nullptr),
                                                                                     pcre2_compile_context_free);
    if (!context) throw std::bad_alloc();
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANYCRLF);
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_pattern.GetString()), m_pattern.view().size(),
                                   CompileOptions(m_flags), &errorCode, &errorOffset, context.get());
    // errorOffset is the byte position in the pattern where PCRE2 stopped.
    if (!compiled->code) throw RegularExpressionException(m_pattern, ErrorText(errorCode), CheckedInt(errorOffset));
    // JIT is a speed-up only: where it is unavailable the interpreter runs the same pattern.
    bool jit = pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE) == 0;
    uint32_t captures = 0;
    // The capture count excludes group 0, so results need captureCount + 1 slots.
    pcre2_pattern_info(compiled->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    compiled->captureCount = static_cast<int>(captures);
    // Match data sized from the pattern holds the offset pairs of group 0 and of every capture
    // group.
    compiled->matchData = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
    compiled->matchContext = pcre2_match_context_create(nullptr);
    if (!compiled->matchData || !compiled->matchContext) throw std::bad_alloc();
    if (jit) {
        // The default JIT stack (32 kB on the machine stack) is too small for lazy ".*?"
        // over large page templates.
        compiled->jitStack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        if (!compiled->jitStack) throw std::bad_alloc();
        pcre2_jit_stack_assign(compiled->matchContext, nullptr, compiled->jitStack);
    }
    m_compiled = std::move(compiled);
    return *m_compiled;
}

bool RegularExpression::Test(const CString& text) const {
    bool found = false;
    // firstOnly stops after the first match, so Test makes one pcre2_match call.
    ForEachMatch(GetCompiled(), m_pattern, text.view(), true, [&](const PCRE2_SIZE*) { found = true; });
    return found;
}

int RegularExpression::Execute(const CString& text, RegularExpressionMatchList& matches) const {
    // Cleared before compiling, so earlier contents never survive the call.
    matches.clear();
    const Compiled& compiled = GetCompiled();
    std::string_view subject = text.view();
    ForEachMatch(compiled, m_pattern, subject, false, [&](const PCRE2_SIZE* ovector) {
        // One slot per group; ovector holds each group's begin and end at 2*i and 2*i+1. A group
        // that took no part has begin PCRE2_UNSET and keeps the defaults (Success false, Index
        // -1).
        std::vector<RegularExpressionGroup> groups(static_cast<std::size_t>(compiled.captureCount) + 1);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            PCRE2_SIZE begin = ovector[2 * i], end = ovector[2 * i + 1];
            if (begin == PCRE2_UNSET) continue;
            groups[i].Success = true;
            groups[i].Index = CheckedInt(begin);
            groups[i].Length = CheckedInt(end - begin);
            groups[i].Value = CString(subject.substr(begin, end - begin));
        }
        matches.push_back(boost::shared_ptr<RegularExpressionMatch>(new RegularExpressionMatch(std::move(groups))));
    });
    return static_cast<int>(matches.size());
}

CString RegularExpression::Replace(const CString& text, const CString& replacement) const {
    const Compiled& compiled = GetCompiled();
    std::string_view subject = text.view();
    std::string_view with = replacement.view();

    // The replacement as literal pieces and group references, parsed once.
    struct Piece {
        std::string_view literal;
        int group = -1;
    };
    std::vector<Piece> pieces;
    auto badReference = [&](std::string_view reference) {
        CString message;
        message.Format("the replacement \"%s\" refers to the group \"%s\", which the pattern does not have", replacement,
                       std::string(reference));
        return RegularExpressionException(m_pattern, message);
    };
    std::size_t literalStart = 0;
    for (std::size_t pos = 0; pos < with.size();) {
        // A "$" that is the last character is literal.
        if (with[pos] != '$' || pos + 1 >= with.size()) {
            ++pos;
            continue;
        }
        char next = with[pos + 1];
        std::size_t referenceEnd = 0;
        int group = -1;
        // For "$$" the literal runs up to and including the first "$" and the second is skipped,
        // so "a$$b$1" parses to "a$", "b", group 1 and an empty tail.
        if (next == '$') {
            pieces.push_back({with.substr(literalStart, pos + 1 - literalStart)});
            literalStart = pos = pos + 2;
            continue;
        } else if (next >= '0' && next <= '9') {
            referenceEnd = pos + 1;
            while (referenceEnd < with.size() && with[referenceEnd] >= '0' && with[referenceEnd] <= '9') ++referenceEnd;
            std::string_view digits = with.substr(pos + 1, referenceEnd - pos - 1);
            group = digits.size() > 6 ? -1 : std::stoi(std::string(digits));
            if (group < 0 || group > compiled.captureCount) throw badReference(digits);
        } else if (next == '{') {
            std::size_t close = with.find('}', pos + 2);
            // "${" with no closing brace is literal.
            if (close == std::string_view::npos) {
                ++pos;
                continue;
            }
            std::string_view name = with.substr(pos + 2, close - pos - 2);
            referenceEnd = close + 1;
            bool numeric = !name.empty() && name.size() <= 6 && name.find_first_not_of("0123456789") == std::string_view::npos;
            if (numeric) {
                group = std::stoi(std::string(name));
            } else {
                std::string zeroTerminated(name);
                // An unknown name gives a negative number, which the range check below turns into
                // a bad reference.
                group = pcre2_substring_number_from_name(compiled.code, reinterpret_cast<PCRE2_SPTR>(zeroTerminated.c_str()));
            }
            if (group < 0 || group > compiled.captureCount) throw badReference(name);
        } else {
            ++pos; // a "$" that starts no reference is literal
            continue;
        }
        pieces.push_back({with.substr(literalStart, pos - literalStart)});
        pieces.push_back({std::string_view(), group});
        literalStart = pos = referenceEnd;
    }
    // The text after the last reference, possibly empty.
    pieces.push_back({with.substr(literalStart)});

    std::string result;
    result.reserve(subject.size());
    PCRE2_SIZE copied = 0;
    ForEachMatch(compiled, m_pattern, subject, false, [&](const PCRE2_SIZE* ovector) {
        // Copies the unmatched text between the previous match's end and this match's start, then
        // the pieces.
        result.append(subject.substr(copied, ovector[0] - copied));
        for (const Piece& piece : pieces) {
            if (piece.group < 0) {
                result.append(piece.literal);
                continue;
            }
            // Group numbers were checked against captureCount while parsing, so these indexes stay
            // inside ovector.
            PCRE2_SIZE begin = ovector[2 * piece.group], end = ovector[2 * piece.group + 1];
            if (begin != PCRE2_UNSET) result.append(subject.substr(begin, end - begin));
        }
        copied = ovector[1];
    });
    // The tail after the last match; with no match at all, the whole text is copied.
    result.append(subject.substr(copied));
    return CString(std::move(result));
}

void RegularExpression::Split(const CString& text, std::vector<CString>& parts) const {
    parts.clear();
    std::string_view subject = text.view();
    PCRE2_SIZE last = 0;
    ForEachMatch(GetCompiled(), m_pattern, subject, false, [&](const PCRE2_SIZE* ovector) {
        // Empty matches at the edges would add an empty first or last part. With an empty pattern
        // over "ab", the matches at 0, 1 and 2 give only "a" and "b".
        if (ovector[0] == ovector[1] && (ovector[0] == 0 || ovector[0] == subject.size())) return;
        parts.emplace_back(subject.substr(last, ovector[0] - last));
        last = ovector[1];
    });
    // Always runs, so parts holds at least one entry.
    parts.emplace_back(subject.substr(last));
}

CString RegularExpression::Escape(const CString& text) {
    std::string result;
    result.reserve(text.view().size() * 2);
    for (char c : text.view()) {
        unsigned char byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to UTF-8 characters and pass unchanged, so multi-byte
        // characters stay whole. Thus "a.b" becomes a\.b, and a tab becomes \x{09}.
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                     byte == '_' || byte >= 0x80;
        if (plain) result += c;
        else if (byte < 0x20 || byte == 0x7F) result += fmt::format("\\x{{{:02x}}}", byte);
        else result.append(1, '\\').append(1, c);
    }
    return CString(std::move(result));
}

CString RegularExpression::EscapeReplacement(const CString& text) {
    CString result(text);
    // Replace reads "$$" as one "$", so doubling every "$" leaves no group reference behind.
    result.Replace("$", "$$");
    return result;
}

} // namespace Kavo::Text::RegularExpressions

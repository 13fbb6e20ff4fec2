/*
 * Turns Jet SQL into SQLite or PostgreSQL text in two stages. Parameterize makes one pass over a
 * statement with the Lexer: it sorts the statement into a query, a change or a definition, and for
 * queries and changes it lifts each constant into a "?" slot, giving a shape and the constants
 * with their places in the original text. MatchConstants checks whether another statement has a
 * model's shape and only other constants, and reads those constants out. Translate lexes a shape
 * again, records the tables, aliases and views it names, and quotes names. It then maps keywords
 * and numbers the slots, runs the rewrite passes of the chosen dialect and may add a row
 * identifier column. Every failure is raised as a DatabaseException with engine code 0.
 */
#include "Kavo/Data/JetSqlTranslator.h"

#include "Framework/COleDateTime.h"
#include "Kavo/Data/DatabaseException.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_set>

namespace Kavo::Data {
namespace {

// Name is a bracketed or back-quoted name, DQuoted a double-quoted literal, Date a #...# literal,
// Param a "?" and Op any other one- or two-character operator.
enum class T { Space, Word, Name, String, DQuoted, Number, Date, Param, Op, LParen, RParen, Comma, Dot, Semicolon, Star };

struct Token {
    T type;
    std::string_view text; // raw text; for Name the name without its brackets
};

// Only ASCII white space; other bytes never separate tokens.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordStart(char c) {
    // Any byte from 0x80 up counts as a letter, so non-ASCII text in a bare name stays inside one
    // word token.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
// "$" may follow the first character of a word but never start one.
bool IsWordChar(char c) { return IsWordStart(c) || IsDigit(c) || c == '$'; }

// Folds only ASCII a–z; every other byte must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// ASCII-only lowering, used for the keys of the set of sources so that "T" and "t" are one table.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

// Engine code 0 marks a failure found by the translator itself, as the exception's header
// describes.
[[noreturn]] void Fail(const char* what, std::string_view sql) {
    throw DatabaseException(CString(what), CString(sql), 0);
}

// The end of the number that starts at i (a digit, or "." and a digit).
std::size_t ScanNumber(std::string_view sql, std::size_t i) {
    const std::size_t n = sql.size();
    while (i < n && IsDigit(sql[i])) ++i;
    // A trailing dot is kept, so "3." scans as one number.
    if (i < n && sql[i] == '.') {
        ++i;
        while (i < n && IsDigit(sql[i])) ++i;
    }
    // An exponent is taken only when a digit follows its optional sign: "1.5e-3" ends after the 3,
    // while in "2e" the number ends before the "e", which then lexes as a word.
    if (i < n && (sql[i] == 'e' || sql[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (sql[j] == '+' || sql[j] == '-')) ++j;
        if (j < n && IsDigit(sql[j])) {
            i = j;
            while (i < n && IsDigit(sql[i])) ++i;
        }
    }
    return i;
}

// The end of the literal whose quote is at i (a doubled quote stands for one), npos
// when it is not closed.
std::size_t ScanQuoted(std::string_view sql, std::size_t i) {
    // Precondition: sql[i] is the opening quote, which also picks the closing one.
    const char quote = sql[i];
    const std::size_t n = sql.size();
    for (++i;; ++i) {
        if (i >= n) return std::string_view::npos;
        if (sql[i] == quote) {
            // In 'it''s' the doubled quote is stepped over and the scan returns the index just
            // past the final quote.
            if (i + 1 < n && sql[i + 1] == quote) { ++i; continue; }
            return i + 1;
        }
    }
}

// Declared here because the Lexer needs it before the keyword table is defined.
bool IsKeyword(std::string_view word);

// Reads Jet SQL one token at a time, so a caller that makes one pass over the
// statement needs no token list. Names in [brackets] or `back quotes` are one token.
class Lexer {
public:
    // The text is viewed, not copied: it must outlive the Lexer and every token, whose text points
    // into it.
    explicit Lexer(std::string_view sql) : m_sql(sql) {}

    // The next token, false at the end of the text; raises DatabaseException for an
    // unterminated name, literal or date.
    bool Next(Token& token);

private:
    std::string_view m_sql;
    std::size_t m_i = 0;
    bool m_afterOperand = false; // the last token other than white space ends an operand
    std::string_view m_lastWord; // that token, when it is a word
};

bool Lexer::Next(Token& token) {
    const std::string_view sql = m_sql;
    const std::size_t n = sql.size();
    std::size_t i = m_i;
    // The position stays at the end, so later calls keep returning false.
    if (i >= n) return false;
    const char c = sql[i];
    const std::size_t start = i;
    // A run of white space of any length is one token.
    if (IsSpace(c)) {
        while (i < n && IsSpace(sql[i])) ++i;
        token = {T::Space, sql.substr(start, i - start)};
        m_i = i;
        return true; // white space leaves m_afterOperand as it is
    }
    if (c == '[' || c == '`') {
        // The name ends at the first closing bracket or back quote; no doubling is recognized
        // inside a name.
        const std::size_t end = sql.find(c == '[' ? ']' : '`', i + 1);
        if (end == std::string_view::npos) Fail("Unterminated bracketed name", sql);
        // The token text leaves out the brackets or back quotes.
        token = {T::Name, sql.substr(i + 1, end - i - 1)};
        // Names are passed on in brackets: a "]" inside would end the name early there.
        if (c == '`' && token.text.find(']') != std::string_view::npos)
            Fail("A name in back quotes cannot hold \"]\"", sql);
        if (token.text.find('\0') != std::string_view::npos) Fail("A name cannot hold a NUL character", sql);
        i = end + 1;
    } else if (c == '\'' || c == '"') {
        // ScanQuoted returns the index just past the closing quote, or npos.
        i = ScanQuoted(sql, i);
        if (i == std::string_view::npos) Fail("Unterminated text literal", sql);
        // The token keeps its quotes; AssignText later takes them off.
        token = {c == '\'' ? T::String : T::DQuoted, sql.substr(start, i - start)};
    } else if (c == '#') {
        const std::size_t end = sql.find('#', i + 1);
        if (end == std::string_view::npos) Fail("Unterminated date literal", sql);
        // The token keeps both "#" signs; its contents are checked only by ParseDateLiteral.
        token = {T::Date, sql.substr(i, end - i + 1)};
        if (token.text.find('\0') != std::string_view::npos) Fail("A date literal cannot hold a NUL character", sql);
        i = end + 1;
    } else if (IsDigit(c) || (c == '.' && i + 1 < n && IsDigit(sql[i + 1]) &&
                              (!m_afterOperand || (!m_lastWord.empty() && IsKeyword(m_lastWord))))) {
        // After a keyword (SELECT .5, DEFAULT .5) the dot starts a number; after a name it
        // qualifies it.
        i = ScanNumber(sql, i);
        token = {T::Number, sql.substr(start, i - start)};
    } else if (IsWordStart(c)) {
        while (i < n && IsWordChar(sql[i])) ++i;
        // Keywords and unquoted names are both Word tokens here; IsKeyword tells them apart later.
        token = {T::Word, sql.substr(start, i - start)};
    } else {
        // Anything not matched below is a one-character Op unless a two-character operator is
        // found.
        T type = T::Op;
        std::size_t length = 1;
        switch (c) {
        case '(': type = T::LParen; break;
        case ')': type = T::RParen; break;
        case ',': type = T::Comma; break;
        case '.': type = T::Dot; break;
        case ';': type = T::Semicolon; break;
        case '*': type = T::Star; break;
        case '?': type = T::Param; break;
        // The engine reads a statement only up to a NUL: what follows would be dropped.
        case '\0': Fail("A NUL character can only stand in a text literal", sql);
        default:
            // Only "<=", "<>", ">=", "!=", "==" and "||" join two characters; "<" alone or "&"
            // stays one Op.
            if (i + 1 < n) {
                const char d = sql[i + 1];
                if ((c == '<' && (d == '=' || d == '>')) || (c == '>' && d == '=') || (c == '!' && d == '=') ||
                    (c == '=' && d == '=') || (c == '|' && d == '|'))
                    length = 2;
            }
        }
        token = {type, sql.substr(i, length)};
        i += length;
    }
    m_i = i;
    // In "t.5" the word t sets m_afterOperand and is no keyword, so the next "." lexes as Dot and
    // 5 as a Number; after SELECT the same ".5" is one number.
    m_afterOperand = token.type == T::Word || token.type == T::Name || token.type == T::RParen;
    m_lastWord = token.type == T::Word ? token.text : std::string_view();
    return true;
}

// The tokens of a whole statement.
void Lex(std::string_view sql, std::vector<Token>& out) {
    // The vector is cleared first, so a reused one holds only this statement's tokens.
    out.clear();
    Lexer lexer(sql);
    for (Token token; lexer.Next(token);) out.push_back(token);
}

// Precondition: the literal starts and ends with the same quote. For 'it''s' each doubled quote is
// copied once and its twin skipped, giving it's.
std::string Unquote(std::string_view literal) {
    const char quote = literal.front();
    std::string text;
    text.reserve(literal.size() - 2);
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        text += literal[i];
        if (literal[i] == quote) ++i; // doubled quote
    }
    return text;
}

// The value of a quoted literal token.
void AssignText(std::string_view literal, std::string& text) {
    // When the first quote after the opening one is the closing one, nothing is doubled and the
    // inside is copied directly: 'abc' gives abc, while 'a''b' goes through Unquote.
    if (literal.find(literal.front(), 1) == literal.size() - 1) text.assign(literal.substr(1, literal.size() - 2));
    else text = Unquote(literal);
}

// Takes off the "#" signs and surrounding white space, parses the rest with COleDateTime and
// returns the date as its OLE date number; an empty or unparsable date fails with the literal in
// the message.
double ParseDateLiteral(std::string_view literal, std::string_view sql) {
    std::string inner(literal.substr(1, literal.size() - 2));
    while (!inner.empty() && IsSpace(inner.back())) inner.pop_back();
    std::size_t first = 0;
    while (first < inner.size() && IsSpace(inner[first])) ++first;
    inner.erase(0, first);
    COleDateTime date;
    if (inner.empty() || !date.ParseDateTime(inner.c_str()) || !date.IsValid())
        throw DatabaseException(CString(fmt::format("Invalid date literal {}", literal)), CString(sql), 0);
    return date.GetOleDate();
}

// Text with no ".", "e" or "E" that fits the integer member entirely becomes Integer, e.g. "42"; a
// digit string too big for it and every decimal or exponent form are read as Real.
SqlLiteral NumberLiteral(std::string_view text, std::string_view sql) {
    SqlLiteral literal;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos) {
        auto [ptr, ec] = std::from_chars(begin, end, literal.integer);
        if (ec == std::errc() && ptr == end) {
            literal.kind = SqlLiteral::Kind::Integer;
            return literal;
        }
    }
    auto [ptr, ec] = std::from_chars(begin, end, literal.real);
    // A double parse that stops early or fails fails the statement; only the out-of-range error is
    // let through.
    if (ptr != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        Fail("Invalid number", sql);
    literal.kind = SqlLiteral::Kind::Real;
    return literal;
}

// Upper-case keywords, built once on first use as a function-local static.
const std::unordered_set<std::string>& Keywords() {
    static const std::unordered_set<std::string> words = {
        "SELECT", "FROM",  "WHERE", "AND",    "OR",     "NOT",     "IN",     "IS",      "NULL",   "LIKE",
        "BETWEEN", "ORDER", "BY",   "GROUP",  "HAVING", "ASC",     "DESC",   "DISTINCT", "ALL",   "AS",
        "ON",     "JOIN",  "INNER", "LEFT",   "RIGHT",  "OUTER",   "CROSS",  "UNION",   "EXISTS", "INSERT",
        "INTO",   "VALUES", "UPDATE", "SET",  "DELETE", "TOP",     "PERCENT", "TRUE",   "FALSE",  "CASE",
        "WHEN",   "THEN",  "ELSE",  "END",    "ESCAPE", "LIMIT",   "OFFSET", "MOD",     "COLLATE", "DEFAULT",
        "GLOB"};
    return words;
}

bool IsKeyword(std::string_view word) {
    // No keyword is longer than 8 letters ("DISTINCT"), so longer words return false without a
    // lookup.
    if (word.size() > 8) return false;
    std::array<char, 9> upper{};
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = word[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        upper[i] = c;
    }
    // Only the first word.size() bytes of the zero-filled buffer form the key.
    return Keywords().count(std::string(upper.data(), word.size())) != 0;
}

// The length of the word is known when compiling: most words differ in length and are
// told apart without comparing letters.
template <std::size_t N> bool IsWord(const Token& t, const char (&word)[N]) {
    // For IsWord(t, "TOP"), N is 4: the length 3 is compared first and letters only when it
    // matches.
    return t.type == T::Word && t.text.size() == N - 1 && EqualsNoCase(t.text, std::string_view(word, N - 1));
}

// Output token of the translation.
struct Out {
    T type;
    std::string text;
    bool spaceBefore;
};

// Wraps the name in double quotes and doubles any double quote inside, so a"b becomes "a""b", the
// identifier quoting that SQLite and PostgreSQL both read.
std::string QuoteName(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    for (const char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    out += '"';
    return out;
}

// Only Word tokens match, so a bracketed name such as [Select] is never taken for a keyword.
bool IsOutWord(const Out& t, const char* word) { return t.type == T::Word && EqualsNoCase(t.text, word); }

std::string Join(const std::vector<Out>& tokens) {
    std::string sql;
    for (const Out& t : tokens) {
        if (!sql.empty()) {
            const char last = sql.back();
            // A token with empty text is compared as a space, which never calls for a separator.
            const char next = t.text.empty() ? ' ' : t.text.front();
            // Never glue tokens into a comment marker.
            if (t.spaceBefore || (last == '-' && next == '-') || (last == '/' && next == '*')) sql += ' ';
        }
        sql += t.text;
    }
    return sql;
}

// Index of the ")" that closes the "(" at open, or tokens.size().
std::size_t MatchingParen(const std::vector<Out>& tokens, std::size_t open) {
    // Precondition: tokens[open] is "("; an unbalanced group yields tokens.size().
    int depth = 0;
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].type == T::LParen) ++depth;
        else if (tokens[i].type == T::RParen && --depth == 0) return i;
    }
    return tokens.size();
}

// SELECT [DISTINCT|ALL] TOP n ... -> SELECT [DISTINCT|ALL] ... LIMIT n
void RewriteTop(std::vector<Out>& tokens, std::string_view shape) {
    // Every SELECT is checked, subqueries included.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!IsOutWord(tokens[i], "SELECT")) continue;
        std::size_t j = i + 1;
        if (j < tokens.size() && (IsOutWord(tokens[j], "DISTINCT") || IsOutWord(tokens[j], "ALL"))) ++j;
        if (j >= tokens.size() || !IsOutWord(tokens[j], "TOP")) continue;
        // Parameterize leaves the number after TOP in the shape, so it is still a Number token
        // here.
        if (j + 1 >= tokens.size() || tokens[j + 1].type != T::Number) Fail("TOP needs a whole number", shape);
        const std::string count = tokens[j + 1].text;
        if (count.find_first_of(".eE") != std::string::npos) Fail("TOP needs a whole number", shape);
        if (j + 2 < tokens.size() && IsOutWord(tokens[j + 2], "PERCENT")) Fail("TOP n PERCENT is not supported", shape);
        // Removes TOP and its count; j now points at the first token of the select list.
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(j), tokens.begin() + static_cast<std::ptrdiff_t>(j + 2));
        int depth = 0;
        std::size_t end = j;
        // Walks to the end of this SELECT: the ")" that closes its enclosing group, or the end of
        // the statement. "SELECT TOP 5 a FROM t ORDER BY a" becomes "SELECT a FROM t ORDER BY a
        // LIMIT 5".
        for (; end < tokens.size(); ++end) {
            if (tokens[end].type == T::LParen) ++depth;
            else if (tokens[end].type == T::RParen) {
                if (depth == 0) break;
                --depth;
            } else if (depth == 0 && IsOutWord(tokens[end], "UNION")) {
                // A LIMIT placed at the end would cover every branch of the UNION, not only this
                // SELECT.
                Fail("TOP inside a UNION is not supported", shape);
            }
        }
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(end),
                      {Out{T::Word, "LIMIT", true}, Out{T::Number, count, true}});
    }
}

bool IsAggregate(const Out& t) {
    // Names are matched alone; no "(" needs to follow.
    static const char* const names[] = {"COUNT", "MAX", "MIN", "SUM", "AVG", "TOTAL", "GROUP_CONCAT", "FIRST", "LAST"};
    if (t.type != T::Word) return false;
    for (const char* name : names)
        if (EqualsNoCase(t.text, name)) return true;
    return false;
}

bool IsComparedOperand(const Out& t) {
    // An operator (a "*" next to a parenthesis multiplies) or IS: whatever stands beside
    // it is one value.
    return t.type == T::Op || t.type == T::Star || IsOutWord(t, "IS");
}

// x = (SELECT col FROM ...) -> x = (SELECT ktweb_single_value(col) FROM ...): more than
// one row fails the statement instead of comparing with whichever row comes first. The
// subquery may stand on either side of the operator, in any number of parentheses.
void GuardSingleValueSubqueries(std::vector<Out>& tokens) {
    // Newly inserted tokens move the later ones, and the scan goes on into the subquery, so nested
    // subqueries are reached too.
    for (std::size_t open = 0; open + 1 < tokens.size(); ++open) {
        if (tokens[open].type != T::LParen || !IsOutWord(tokens[open + 1], "SELECT")) continue;
        const std::size_t close = MatchingParen(tokens, open);
        if (close >= tokens.size()) continue;
        // Widen to the parentheses that hold nothing but the subquery.
        std::size_t outerOpen = open, outerClose = close;
        // "((SELECT a FROM t))" widens to the outer pair, so the operator is looked for outside
        // both.
        while (outerOpen > 0 && outerClose + 1 < tokens.size() && tokens[outerOpen - 1].type == T::LParen &&
               tokens[outerClose + 1].type == T::RParen) {
            --outerOpen;
            ++outerClose;
        }
        // A subquery after IN or EXISTS has a word beside it, not an operator, and is left as it
        // is.
        const bool compared = (outerOpen > 0 && IsComparedOperand(tokens[outerOpen - 1])) ||
                              (outerClose + 1 < tokens.size() && IsComparedOperand(tokens[outerClose + 1]));
        if (!compared) continue;
        const std::size_t select = open + 1;
        std::size_t listStart = select + 1;
        if (listStart < close && (IsOutWord(tokens[listStart], "DISTINCT") || IsOutWord(tokens[listStart], "ALL")))
            ++listStart;
        std::size_t from = 0;
        bool single = true;
        int depth = 0;
        // Only the subquery's own level counts; the insides of nested parentheses are skipped.
        for (std::size_t k = select + 1; k < close; ++k) {
            const Out& t = tokens[k];
            if (t.type == T::LParen) { ++depth; continue; }
            if (t.type == T::RParen) { --depth; continue; }
            if (depth != 0) continue;
            // A LIMIT, GROUP BY or compound operator at this level leaves the subquery unchanged.
            if (IsOutWord(t, "LIMIT") || IsOutWord(t, "GROUP") || IsOutWord(t, "UNION") || IsOutWord(t, "EXCEPT") ||
                IsOutWord(t, "INTERSECT")) {
                single = false;
                break;
            }
            // Before FROM, a comma (several columns), a "*" or an aggregate in the list also
            // leaves it unchanged.
            if (from == 0) {
                if (IsOutWord(t, "FROM")) from = k;
                else if (t.type == T::Comma || t.type == T::Star || IsAggregate(t)) { single = false; break; }
            }
        }
        // from == listStart means the list is empty.
        if (!single || from == 0 || from == listStart) continue;
        // The ")" goes in before FROM first, so the earlier index select + 1 still holds. "(
        // SELECT a FROM t )" becomes "( SELECT SingleValueFunction ( a ) FROM t )".
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(from), Out{T::RParen, ")", false});
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(select + 1),
                      {Out{T::Word, JetSqlTranslator::SingleValueFunction, true}, Out{T::LParen, "(", false}});
        // A DISTINCT of the subquery now stands inside the aggregate call, where it still applies.
        tokens[select + 3].spaceBefore = false;
    }
}

// Where an operand of LIKE ends: a comparison, a comma or a keyword other than NULL and
// COLLATE (AND, OR, NOT, ESCAPE, THEN, ...), which all bind more loosely.
bool EndsLikeOperand(const Out& t) {
    if (t.type == T::Comma || t.type == T::Semicolon) return true;
    if (t.type == T::Op)
        return t.text == "=" || t.text == "==" || t.text == "<>" || t.text == "!=" || t.text == "<" || t.text == ">" ||
               t.text == "<=" || t.text == ">=";
    // NULL and COLLATE stay inside an operand, so in "a COLLATE NOCASE LIKE b" the collation stays
    // with a.
    return t.type == T::Word && IsKeyword(t.text) && !IsOutWord(t, "NULL") && !IsOutWord(t, "COLLATE");
}

// The first token of the operand that ends before end; end when there is none.
std::size_t LikeOperandStart(const std::vector<Out>& tokens, std::size_t end) {
    std::size_t i = end;
    while (i > 0) {
        const Out& t = tokens[i - 1];
        // "f(x, y) LIKE p" skips back over the whole call and starts at f.
        if (t.type == T::RParen) { // a parenthesised group or a call's arguments
            int depth = 0;
            std::size_t k = i - 1;
            for (;; --k) {
                if (tokens[k].type == T::RParen) ++depth;
                else if (tokens[k].type == T::LParen && --depth == 0) break;
                // No "(" matches: returning end tells the caller there is no operand.
                if (k == 0) return end;
            }
            i = k;
            continue;
        }
        // An unmatched "(" or a loosely binding token stops the walk: in "WHERE a LIKE b" the
        // operand starts at a.
        if (t.type == T::LParen || EndsLikeOperand(t)) break;
        --i;
    }
    return i;
}

// The token after the operand that starts at start.
std::size_t LikeOperandEnd(const std::vector<Out>& tokens, std::size_t start) {
    std::size_t i = start;
    while (i < tokens.size()) {
        const Out& t = tokens[i];
        if (t.type == T::LParen) {
            // MatchingParen yields tokens.size() for an unbalanced group, so i can pass the end;
            // the min below brings it back.
            i = MatchingParen(tokens, i) + 1;
            continue;
        }
        // A ")" reached here closes an enclosing group and so ends the operand.
        if (t.type == T::RParen || EndsLikeOperand(t)) break;
        ++i;
    }
    return std::min(i, tokens.size());
}

// a [NOT] LIKE b [ESCAPE c] -> [(NOT] ktweb_like(b, a[, c])[)]: SQLite's LIKE operator
// always calls like(), and replacing that under its own name would change it for every
// program that reads the file after us.
void RewriteLike(std::vector<Out>& tokens, std::string_view shape) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!IsOutWord(tokens[i], "LIKE")) continue;
        // Only a NOT directly before LIKE negates it.
        const bool negated = i > 0 && IsOutWord(tokens[i - 1], "NOT");
        const std::size_t leftEnd = negated ? i - 1 : i;
        const std::size_t leftStart = LikeOperandStart(tokens, leftEnd);
        const std::size_t rightEnd = LikeOperandEnd(tokens, i + 1);
        // An empty range on either side means an operand is missing.
        if (leftStart == leftEnd || rightEnd == i + 1) Fail("LIKE needs an operand on either side", shape);
        // a = b LIKE c compares (a = b) with the pattern: parentheses must say that.
        if (leftStart > 0 && (tokens[leftStart - 1].type == T::Op || IsOutWord(tokens[leftStart - 1], "IS")))
            Fail("A comparison before LIKE needs parentheses", shape);
        std::size_t end = rightEnd;
        std::size_t escapeEnd = rightEnd;
        if (rightEnd < tokens.size() && IsOutWord(tokens[rightEnd], "ESCAPE")) {
            escapeEnd = LikeOperandEnd(tokens, rightEnd + 1);
            if (escapeEnd == rightEnd + 1) Fail("ESCAPE needs a character", shape);
            end = escapeEnd;
        }
        // Copies tokens [from, to) into out, giving the first copied token the spacing passed in.
        auto part = [&](std::size_t from, std::size_t to, bool space, std::vector<Out>& out) {
            for (std::size_t k = from; k < to; ++k) {
                out.push_back(tokens[k]);
                if (k == from) out.back().spaceBefore = space;
            }
        };
        std::vector<Out> call;
        // The call takes the left operand's place and its spacing.
        const bool space = tokens[leftStart].spaceBefore;
        if (negated) call.insert(call.end(), {Out{T::LParen, "(", space}, Out{T::Word, "NOT", false}});
        // The pattern goes first, as in SQLite's like(pattern, value). The shape "a NOT LIKE ?
        // ESCAPE ?", with slots already numbered, becomes "(NOT LikeFunction(?1, "a", ?2))".
        call.push_back({T::Word, JetSqlTranslator::LikeFunction, negated || space});
        call.push_back({T::LParen, "(", false});
        part(i + 1, rightEnd, false, call);
        call.push_back({T::Comma, ",", false});
        part(leftStart, leftEnd, true, call);
        if (escapeEnd != rightEnd) {
            call.push_back({T::Comma, ",", false});
            part(rightEnd + 1, escapeEnd, true, call);
        }
        call.push_back({T::RParen, ")", false});
        if (negated) call.push_back({T::RParen, ")", false});
        tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(leftStart),
                     tokens.begin() + static_cast<std::ptrdiff_t>(end));
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(leftStart), call.begin(), call.end());
        // The loop's ++i moves past the function name, so the next match is a LIKE within the
        // rewritten operands or later.
        i = leftStart; // a LIKE inside the operands comes next
    }
}

// a [NOT] LIKE b [ESCAPE c] -> a [NOT] ILIKE b ESCAPE c: letter case ignored whatever the
// columns' types, and no escape character unless one is given, as on SQLite.
// SELECT COUNT(*), [Name] FROM t WHERE ...: a file gives a column beside an aggregate from
// one of the rows counted, where a server refuses it. Without GROUP BY such a column
// becomes MIN(column) under its own name, one of those rows' values too.
void ServerBareColumns(std::vector<Out>& tokens) {
    // Counts as an aggregate only when "(" follows one of these five names.
    auto isAggregate = [&](std::size_t i) {
        return i + 1 < tokens.size() && tokens[i + 1].type == T::LParen &&
               (IsOutWord(tokens[i], "COUNT") || IsOutWord(tokens[i], "SUM") || IsOutWord(tokens[i], "MIN") ||
                IsOutWord(tokens[i], "MAX") || IsOutWord(tokens[i], "AVG"));
    };
    // Every SELECT, subqueries included, is handled at its own depth.
    for (std::size_t select = 0; select < tokens.size(); ++select) {
        if (!IsOutWord(tokens[select], "SELECT")) continue;
        // The select list and the rest of this SELECT, at its own depth.
        std::vector<std::pair<std::size_t, std::size_t>> items; // [begin, end) of each item
        std::size_t begin = select + 1, end = begin;
        if (end < tokens.size() && (IsOutWord(tokens[end], "DISTINCT") || IsOutWord(tokens[end], "ALL"))) {
            ++begin;
            ++end;
        }
        int depth = 0;
        bool aggregate = false, grouped = false, listDone = false;
        for (; end < tokens.size(); ++end) {
            const Out& t = tokens[end];
            if (t.type == T::LParen) ++depth;
            else if (t.type == T::RParen && --depth < 0) break;
            if (depth != 0) continue;
            // Each comma or FROM at this depth closes a select-list item; FROM closes the list.
            if (!listDone && (t.type == T::Comma || IsOutWord(t, "FROM"))) {
                items.emplace_back(begin, end);
                begin = end + 1;
                listDone = t.type != T::Comma;
            }
            if (!listDone && isAggregate(end)) aggregate = true;
            // GROUP or UNION at this depth, in or after the list, leaves the columns as they are.
            if (IsOutWord(t, "GROUP") || IsOutWord(t, "UNION")) grouped = true;
        }
        // A SELECT without FROM is never changed.
        if (!aggregate || grouped || !listDone) continue;
        // Back to front, so that the places found stay valid.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const auto [from, to] = *it;
            // Translate has already turned unquoted column names into Name tokens, so a bare
            // column is a single Name or qualifier.Name.
            const bool bare = (to == from + 1 && tokens[from].type == T::Name) ||
                              (to == from + 3 && tokens[from].type == T::Name && tokens[from + 1].type == T::Dot &&
                               tokens[from + 2].type == T::Name);
            if (!bare) continue;
            // The alias is the column's own already-quoted name: SELECT COUNT(*), "Name" FROM t
            // becomes SELECT COUNT(*), MIN("Name") AS "Name" FROM t.
            const std::string alias = tokens[to - 1].text;
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(to),
                          {Out{T::RParen, ")", false}, Out{T::Word, "AS", true}, Out{T::Name, alias, true}});
            // The column now follows "(" directly, so it loses its space.
            tokens[from].spaceBefore = false;
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(from),
                          {Out{T::Word, "MIN", true}, Out{T::LParen, "(", false}});
        }
    }
}

void ServerLike(std::vector<Out>& tokens, std::string_view shape) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!IsOutWord(tokens[i], "LIKE")) continue;
        // A NOT before LIKE stays where it is and becomes NOT ILIKE.
        const std::size_t leftEnd = i > 0 && IsOutWord(tokens[i - 1], "NOT") ? i - 1 : i;
        const std::size_t rightEnd = LikeOperandEnd(tokens, i + 1);
        // Only checks that both operands exist; the operands themselves are not moved.
        if (LikeOperandStart(tokens, leftEnd) == leftEnd || rightEnd == i + 1)
            Fail("LIKE needs an operand on either side", shape);
        tokens[i].text = "ILIKE";
        // An ESCAPE given by the statement is kept.
        if (rightEnd < tokens.size() && IsOutWord(tokens[rightEnd], "ESCAPE")) continue;
        // ESCAPE '' turns off PostgreSQL's default backslash escape, so a backslash in the pattern
        // matches itself.
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(rightEnd),
                      {Out{T::Word, "ESCAPE", true}, Out{T::String, "''", true}});
    }
}

// A subquery read as a table must have a name on the server (a file does without one):
// one is given where the statement gives none.
void ServerNameDerivedTables(std::vector<Out>& tokens) {
    int named = 0;
    // Starts at 1 because the token before "(" is needed.
    for (std::size_t open = 1; open + 1 < tokens.size(); ++open) {
        if (tokens[open].type != T::LParen || !IsOutWord(tokens[open + 1], "SELECT")) continue;
        if (!IsOutWord(tokens[open - 1], "FROM") && !IsOutWord(tokens[open - 1], "JOIN")) continue;
        const std::size_t close = MatchingParen(tokens, open);
        if (close >= tokens.size()) continue;
        const std::size_t after = close + 1;
        // An existing AS or a Name right after the ")" is taken as the table's alias; unquoted
        // aliases were already turned into Names.
        if (after < tokens.size() && (IsOutWord(tokens[after], "AS") || tokens[after].type == T::Name)) continue;
        // Names are numbered within this statement: ktweb_table1, ktweb_table2, and so on.
        tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(after),
                      {Out{T::Word, "AS", true}, Out{T::Name, QuoteName("ktweb_table" + std::to_string(++named)), true}});
    }
}

} // namespace

void JetSqlTranslator::Parameterize(std::string_view jetSql, Parameterized& out) {
    // One pass without a token list: every statement run goes through here.
    out.shape.clear();
    out.literals.clear();
    out.shape.reserve(jetSql.size());
    // A definition unless the first significant token says otherwise.
    out.kind = StatementKind::Definition;

    Lexer lexer(jetSql);
    Token t;
    bool first = true;
    bool lift = false;
    int depth = 0;
    int orderDepth = -1; // ORDER BY / GROUP BY numbers are column positions
    bool afterTop = false;
    bool pendingSpace = false;
    while (lexer.Next(t)) {
        if (t.type == T::Space) {
            pendingSpace = true;
            continue;
        }
        if (first) {
            first = false;
            // "(" or SELECT makes a query and INSERT, UPDATE or DELETE a change; only these two
            // lift constants.
            if (t.type == T::LParen || IsWord(t, "SELECT")) out.kind = StatementKind::Query;
            else if (IsWord(t, "INSERT") || IsWord(t, "UPDATE") || IsWord(t, "DELETE")) out.kind = StatementKind::Change;
            lift = out.kind != StatementKind::Definition;
        }
        // After a ";" only white space and more semicolons may follow; the trailing ";" is dropped
        // from the shape.
        if (t.type == T::Semicolon) {
            while (lexer.Next(t))
                if (t.type != T::Space && t.type != T::Semicolon) Fail("Only one statement may be run at a time", jetSql);
            break;
        }
        // A "?" in the input is refused: the only slots are the lifted constants.
        if (t.type == T::Param) Fail("Parameter markers are not supported", jetSql);
        // Each run of white space becomes one space; none is written at the start, and a trailing
        // run is dropped.
        if (pendingSpace && !out.shape.empty()) out.shape += ' ';
        pendingSpace = false;
        bool wasTop = false;
        switch (t.type) {
        case T::String:
        case T::DQuoted:
            if (lift) {
                SqlLiteral& literal = out.literals.emplace_back();
                literal.kind = SqlLiteral::Kind::Text;
                AssignText(t.text, literal.text);
                // The position and length are in the original jetSql, which MatchConstants
                // compares against.
                literal.position = static_cast<std::size_t>(t.text.data() - jetSql.data());
                literal.length = t.text.size();
                out.shape += '?';
            } else {
                // Left in the text: the engine would stop reading at a NUL.
                if (t.text.find('\0') != std::string_view::npos)
                    Fail("A NUL character can only stand in a text literal of a query or a change", jetSql);
                // A definition keeps its literals verbatim.
                out.shape += t.text;
            }
            break;
        case T::Number:
            // Numbers in ORDER BY or GROUP BY and right after TOP stay in the text. "SELECT TOP 3
            // a FROM t WHERE b = 7 ORDER BY 2" gives the shape "SELECT TOP 3 a FROM t WHERE b = ?
            // ORDER BY 2" and one Integer literal 7 at position 26.
            if (lift && orderDepth < 0 && !afterTop) {
                SqlLiteral& literal = out.literals.emplace_back(NumberLiteral(t.text, jetSql));
                literal.position = static_cast<std::size_t>(t.text.data() - jetSql.data());
                literal.length = t.text.size();
                out.shape += '?';
            } else {
                out.shape += t.text;
            }
            break;
        case T::Date: {
            // Parsed in every kind of statement, so an invalid date fails a definition too.
            const double value = ParseDateLiteral(t.text, jetSql);
            if (lift) {
                SqlLiteral& literal = out.literals.emplace_back();
                literal.kind = SqlLiteral::Kind::Real;
                literal.real = value;
                literal.position = static_cast<std::size_t>(t.text.data() - jetSql.data());
                literal.length = t.text.size();
                out.shape += '?';
            } else {
                // Seventeen significant digits write the date number so that it reads back as the
                // same double.
                out.shape += fmt::format("{:.17g}", value);
            }
            break;
        }
        case T::Name:
            // Translate lexes the shape again; the brackets keep the name one token, and a
            // back-quoted name comes out bracketed too.
            out.shape += '[';
            out.shape += t.text;
            out.shape += ']';
            break;
        case T::Word:
            out.shape += t.text;
            // wasTop makes afterTop true only for the next significant token.
            if (IsWord(t, "TOP")) {
                wasTop = true;
            } else if (IsWord(t, "ORDER") || IsWord(t, "GROUP")) {
                // From here numbers at this depth are column positions, until a clause word at the
                // same depth or the closing of this group.
                orderDepth = depth;
            } else if (depth == orderDepth &&
                       (IsWord(t, "HAVING") || IsWord(t, "UNION") || IsWord(t, "LIMIT") || IsWord(t, "OFFSET") ||
                        IsWord(t, "SELECT") || IsWord(t, "WHERE") || IsWord(t, "FROM"))) {
                orderDepth = -1;
            }
            break;
        case T::LParen:
            ++depth;
            out.shape += t.text;
            break;
        case T::RParen:
            --depth;
            // Closing the group that held ORDER BY or GROUP BY ends that state.
            if (orderDepth > depth) orderDepth = -1;
            out.shape += t.text;
            break;
        default:
            out.shape += t.text;
        }
        afterTop = wasTop;
    }
}

// model is a statement that Parameterize has already split, with modelLiterals giving its
// constants' places in it. Returns true and fills literals when jetSql differs from it only in
// those constants; it returns false at the first difference.
bool JetSqlTranslator::MatchConstants(std::string_view jetSql, std::string_view model,
                                      const std::vector<SqlLiteral>& modelLiterals, std::vector<SqlLiteral>& literals) {
    literals.clear();
    std::size_t at = 0;      // in jetSql
    std::size_t modelAt = 0; // in model
    for (const SqlLiteral& slot : modelLiterals) {
        // The text up to the constant, byte for byte: the same tokens, in the same state.
        const std::size_t between = slot.position - modelAt;
        // The text between constants must match byte for byte; a TOP count is not a slot, so TOP 3
        // and TOP 4 differ.
        if (jetSql.substr(at, between) != model.substr(modelAt, between)) return false;
        at += between;
        if (at >= jetSql.size()) return false;
        const char first = model[slot.position];
        const char c = jetSql[at];
        std::size_t end;
        // A text constant must use the same quote as the model's.
        if (first == '\'' || first == '"') {
            if (c != first) return false;
            end = ScanQuoted(jetSql, at);
            if (end == std::string_view::npos) return false;
            AssignText(jetSql.substr(at, end - at), literals.emplace_back().text);
            literals.back().kind = SqlLiteral::Kind::Text;
        } else if (first == '#') {
            if (c != '#') return false;
            end = jetSql.find('#', at + 1);
            if (end == std::string_view::npos) return false;
            ++end;
            SqlLiteral& literal = literals.emplace_back();
            literal.kind = SqlLiteral::Kind::Real;
            // ParseDateLiteral and NumberLiteral raise on an invalid constant instead of returning
            // false.
            literal.real = ParseDateLiteral(jetSql.substr(at, end - at), jetSql);
        } else {
            // A number that starts with "." is one only where the model's did: after an
            // operand it is a dot.
            if (!IsDigit(c) && !(first == '.' && c == '.' && at + 1 < jetSql.size() && IsDigit(jetSql[at + 1])))
                return false;
            end = ScanNumber(jetSql, at);
            literals.push_back(NumberLiteral(jetSql.substr(at, end - at), jetSql));
        }
        // Recorded in jetSql's coordinates. With the model "SELECT a FROM t WHERE b = 7", "SELECT
        // a FROM t WHERE b = 12" gives the Integer 12 at position 26, length 2.
        literals.back().position = at;
        literals.back().length = end - at;
        at = end;
        modelAt = slot.position + slot.length;
    }
    // The text after the last constant must match too.
    return jetSql.substr(at) == model.substr(modelAt);
}

std::string JetSqlTranslator::Translate(std::string_view shape, StatementKind kind, const SqlSchemaLookup& schema,
                                        bool forUpdate, Dialect dialect) {
    // Any dialect other than PostgreSQL is written for SQLite.
    const bool server = dialect == Dialect::PostgreSQL;
    std::vector<Token> all;
    Lex(shape, all);
    // Significant tokens, each remembering whether white space stood before it.
    std::vector<Token> tokens;
    std::vector<bool> spaced;
    tokens.reserve(all.size());
    bool space = false;
    for (const Token& t : all) {
        if (t.type == T::Space) {
            space = true;
            continue;
        }
        tokens.push_back(t);
        spaced.push_back(space);
        space = false;
    }

    std::vector<Out> out;
    out.reserve(tokens.size() + 8);

    // A definition only has its names quoted; none of the rewrites below are applied.
    if (kind == StatementKind::Definition) {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& t = tokens[i];
            if (t.type == T::Semicolon) Fail("Only one statement may be run at a time", shape);
            if (t.type == T::Name) out.push_back({T::Name, QuoteName(t.text), spaced[i]});
            else out.push_back({t.type, std::string(t.text), spaced[i]});
        }
        return Join(out);
    }

    // A Name, or a non-keyword word not followed by "(", which would make it a function call.
    auto isName = [&](std::size_t i) {
        if (i >= tokens.size()) return false;
        const Token& t = tokens[i];
        if (t.type == T::Name) return true;
        if (t.type != T::Word || IsKeyword(t.text)) return false;
        return !(i + 1 < tokens.size() && tokens[i + 1].type == T::LParen);
    };

    // The tables, views and aliases the statement reads or writes.
    std::unordered_set<std::string> sources;
    std::vector<std::string> views;
    // Reads "name", "qualifier.name" or either followed by [AS] alias, records each name lowered
    // and returns the index after them; a non-name leaves i unchanged.
    auto readSource = [&](std::size_t i) -> std::size_t {
        if (!isName(i)) return i;
        std::string_view name = tokens[i].text;
        if (i + 2 < tokens.size() && tokens[i + 1].type == T::Dot && isName(i + 2)) {
            i += 2; // schema-qualified
            name = tokens[i].text;
        }
        sources.insert(Lower(name));
        if (schema.IsView(name)) views.emplace_back(name);
        ++i;
        if (i < tokens.size() && IsWord(tokens[i], "AS")) ++i;
        if (isName(i)) {
            sources.insert(Lower(tokens[i].text));
            ++i;
        }
        return i;
    };
    // Sources follow FROM (with comma lists), JOIN, INTO and a leading UPDATE.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (IsWord(t, "FROM")) {
            std::size_t j = readSource(i + 1);
            while (j < tokens.size() && tokens[j].type == T::Comma) j = readSource(j + 1);
        } else if (IsWord(t, "JOIN") || IsWord(t, "INTO") || (i == 0 && IsWord(t, "UPDATE"))) {
            readSource(i + 1);
        }
    }
    // Only a qualifier that is no recorded source or alias is looked up; each view is asked in
    // turn, the first non-empty answer wins and replaces the whole qualifier.column.
    auto viewColumn = [&](std::string_view qualifier, std::string_view column) -> std::string {
        if (views.empty() || sources.count(Lower(qualifier))) return {};
        for (const std::string& view : views) {
            std::string name = schema.ViewColumn(view, qualifier, column);
            if (!name.empty()) return name;
        }
        return {};
    };

    int parameter = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        const bool sp = spaced[i];
        switch (t.type) {
        case T::Name:
        case T::Word: {
            if (t.type == T::Word && IsKeyword(t.text)) {
                // TRUE and FALSE become 1 and 0, MOD becomes "%", and every other keyword is
                // copied as written.
                if (IsWord(t, "TRUE")) out.push_back({T::Number, "1", sp});
                else if (IsWord(t, "FALSE")) out.push_back({T::Number, "0", sp});
                else if (IsWord(t, "MOD")) out.push_back({T::Op, "%", sp});
                else out.push_back({T::Word, std::string(t.text), sp});
                // DELETE * FROM becomes DELETE FROM.
                if (IsWord(t, "DELETE") && i + 1 < tokens.size() && tokens[i + 1].type == T::Star) ++i;
                // The collation name is copied as a word, not quoted as a name.
                if (IsWord(t, "COLLATE") && i + 1 < tokens.size() && tokens[i + 1].type == T::Word) {
                    ++i;
                    out.push_back({T::Word, std::string(tokens[i].text), true});
                }
                break;
            }
            // INSERT INTO t (...) names a table, which a server compares with letter case.
            if (t.type == T::Word && i + 1 < tokens.size() && tokens[i + 1].type == T::LParen &&
                !(server && i > 0 && IsWord(tokens[i - 1], "INTO"))) {
                // Function names stay unquoted words.
                out.push_back({T::Word, std::string(t.text), sp}); // function call
                break;
            }
            // qualifier.column or qualifier.* is emitted as quoted parts joined without spaces.
            if (i + 2 < tokens.size() && tokens[i + 1].type == T::Dot &&
                (tokens[i + 2].type == T::Star || isName(i + 2))) {
                const Token& column = tokens[i + 2];
                const std::string dotted = column.type == T::Star ? std::string() : viewColumn(t.text, column.text);
                if (!dotted.empty()) {
                    out.push_back({T::Name, QuoteName(dotted), sp});
                } else {
                    out.push_back({T::Name, QuoteName(t.text), sp});
                    out.push_back({T::Dot, ".", false});
                    out.push_back({column.type == T::Star ? T::Star : T::Name,
                                   column.type == T::Star ? std::string("*") : QuoteName(column.text), false});
                }
                i += 2;
                break;
            }
            // Every other name is quoted, so its letter case is kept on PostgreSQL.
            out.push_back({T::Name, QuoteName(t.text), sp});
            break;
        }
        case T::Param:
            // Slots are numbered in order, ?1, ?2 ... for SQLite or $1, $2 ... for PostgreSQL,
            // matching the order of the literals that Parameterize lifted.
            out.push_back({T::Param, (server ? '$' : '?') + std::to_string(++parameter), sp});
            break;
        case T::Semicolon:
            // Fail never returns, so this case does not fall into the next.
            Fail("Only one statement may be run at a time", shape);
        case T::Op:
            if (t.text == "&") Fail("The & operator is not supported; concatenate in the caller", shape);
            out.push_back({T::Op, std::string(t.text), sp});
            break;
        default:
            out.push_back({t.type, std::string(t.text), sp});
        }
    }

    // Both dialects take LIMIT in place of TOP.
    RewriteTop(out, shape);
    if (server) {
        ServerLike(out, shape);
        ServerBareColumns(out);
        ServerNameDerivedTables(out);
    } else {
        GuardSingleValueSubqueries(out);
        RewriteLike(out, shape);
    }

    // The first SELECT gets the row identifier first in its list, after any DISTINCT or ALL:
    // "SELECT a FROM t" becomes "SELECT _rowid_ AS <quoted RowIdColumn>, a FROM t", or ctid on
    // PostgreSQL.
    if (forUpdate) {
        std::size_t at = 0;
        while (at < out.size() && !IsOutWord(out[at], "SELECT")) ++at;
        if (at == out.size()) Fail("A record set for update needs a SELECT statement or a table name", shape);
        ++at;
        if (at < out.size() && (IsOutWord(out[at], "DISTINCT") || IsOutWord(out[at], "ALL"))) ++at;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at),
                   {Out{T::Word, server ? "ctid" : "_rowid_", true}, Out{T::Word, "AS", true},
                    Out{T::Name, QuoteName(RowIdColumn), true}, Out{T::Comma, ",", false}});
    }
    return Join(out);
}

} // namespace Kavo::Data

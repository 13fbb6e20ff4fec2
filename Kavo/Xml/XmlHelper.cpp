/*
 * Loads XML text and files into DOM documents and writes documents back out with an encoding
 * declaration. Text that is valid UTF-8 is parsed directly. Text that is not is accepted only when
 * its declaration names a known Western single-byte encoding: it is then converted to UTF-8 byte
 * by byte, and parse errors are mapped back to positions in the caller's text. On output,
 * InsertEncoding rewrites or adds the declaration so that it names GetEncoding. FindDeclaration
 * serves both directions: it returns offsets that the loader reads and the writer splices around.
 */
#include "Kavo/Xml/XmlHelper.h"
#include "Kavo/Core/StringHelper.h"

#include <algorithm>

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace Kavo::Xml {

namespace {

// The byte-order mark is skipped when looking for a declaration and dropped whenever a declaration
// is written.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Where a declaration's encoding value lies, and where a missing one would go.
struct Declaration {
    std::size_t start = 0;       // "<?xml"
    std::size_t end = 0;         // just past "?>"
    std::size_t valueStart = 0;  // encoding value, when present
    std::size_t valueEnd = 0;
    bool hasEncoding = false;
    std::size_t insertAt = 0;    // after the version pseudo-attribute
    // The quote of the version value, reused for an inserted encoding so the declaration keeps one
    // quoting style; it is a double quote when no version is found.
    char quote = '"';
};

// The declaration at the start of text (after a byte-order mark and, leniently, white space).
std::optional<Declaration> FindDeclaration(std::string_view text) {
    std::size_t pos = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    // The byte after "<?xml" must be white space, so a processing instruction such as
    // "<?xml-stylesheet" is not taken for the declaration.
    if (text.substr(pos, 5) != "<?xml" || pos + 5 >= text.size() || !IsSpace(text[pos + 5])) return std::nullopt;
    std::size_t close = text.find("?>", pos);
    if (close == std::string_view::npos) return std::nullopt;
    Declaration decl;
    decl.start = pos;
    decl.end = close + 2;
    decl.insertAt = pos + 5;
    // Pseudo-attributes: name = 'value' or "value".
    std::size_t cursor = pos + 5;
    // Each pass reads one name = quoted value pair. A malformed piece ends the scan and keeps what
    // was found so far, rather than failing.
    while (cursor < close) {
        while (cursor < close && IsSpace(text[cursor])) ++cursor;
        std::size_t nameStart = cursor;
        while (cursor < close && !IsSpace(text[cursor]) && text[cursor] != '=') ++cursor;
        std::string_view name = text.substr(nameStart, cursor - nameStart);
        while (cursor < close && IsSpace(text[cursor])) ++cursor;
        if (cursor >= close || text[cursor] != '=') break;
        ++cursor;
        while (cursor < close && IsSpace(text[cursor])) ++cursor;
        if (cursor >= close || (text[cursor] != '"' && text[cursor] != '\'')) break;
        char quote = text[cursor++];
        std::size_t valueEnd = text.find(quote, cursor);
        // A closing quote past "?>" means the value does not belong to this declaration.
        if (valueEnd == std::string_view::npos || valueEnd > close) break;
        if (name == "version") {
            // For "<?xml version='1.0'?>", insertAt lands just past the closing quote of '1.0', so
            // InsertEncoding writes "<?xml version='1.0' encoding='UTF-8'?>". With no version,
            // insertAt stays right after "<?xml".
            decl.insertAt = valueEnd + 1;
            decl.quote = quote;
        } else if (name == "encoding") {
            decl.hasEncoding = true;
            // The range excludes the quotes, so replacing it keeps the document's own quoting.
            decl.valueStart = cursor;
            decl.valueEnd = valueEnd;
        }
        cursor = valueEnd + 1;
    }
    return decl;
}

enum class SingleByteEncoding { Windows1252, Iso885915 };

// The legacy Western encodings we convert. ISO-8859-1 is read as windows-1252, its
// superset in practice (as web browsers do).
std::optional<SingleByteEncoding> LegacyEncoding(std::string_view name) {
    // Lowering a copy makes the match case-insensitive, so "ISO-8859-1" matches "iso-8859-1".
    CString lower(name);
    lower.MakeLower();
    // "us-ascii" and "ascii" are read as windows-1252 too, so bytes above 0x7F in such a document
    // are decoded rather than rejected.
    static const char* const cp1252[] = {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1",
                                         "iso_8859-1", "latin1", "latin-1", "l1", "us-ascii", "ascii"};
    static const char* const latin9[] = {"iso-8859-15", "iso8859-15", "iso_8859-15", "latin9", "latin-9", "l9"};
    for (const char* known : cp1252)
        if (lower == known) return SingleByteEncoding::Windows1252;
    for (const char* known : latin9)
        if (lower == known) return SingleByteEncoding::Iso885915;
    return std::nullopt;
}

std::uint32_t SingleByteToCodePoint(unsigned char c, SingleByteEncoding encoding) {
    // 0x80..0x9F of windows-1252; the five unassigned bytes keep their C1 code points.
    static constexpr std::array<std::uint16_t, 32> cp1252High = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Only bytes 0x80..0x9F are looked up, at index c - 0x80; every other byte becomes the code
    // point of the same value.
    if (encoding == SingleByteEncoding::Windows1252) return c >= 0x80 && c <= 0x9F ? cp1252High[c - 0x80] : c;
    // ISO-8859-15 differs from the byte's own code point only at the eight listed bytes.
    switch (c) {
    case 0xA4: return 0x20AC;
    case 0xA6: return 0x0160;
    case 0xA8: return 0x0161;
    case 0xB4: return 0x017D;
    case 0xB8: return 0x017E;
    case 0xBC: return 0x0152;
    case 0xBD: return 0x0153;
    case 0xBE: return 0x0178;
    default: return c;
    }
}

// Every code point the tables above can yield is below 0x10000, so at most three bytes are
// written. Example: 0xE9 is below 0x800, giving 0xC3 (0xC0 | 3) then 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string ConvertToUtf8(std::string_view text, SingleByteEncoding encoding) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) AppendUtf8(out, SingleByteToCodePoint(static_cast<unsigned char>(c), encoding));
    return out;
}

// Offset in the single-byte original of an offset in its UTF-8 conversion.
std::ptrdiff_t OriginalOffset(std::string_view original, std::string_view converted, std::ptrdiff_t offset) {
    // Each original byte became exactly one UTF-8 character, so counting lead bytes (those not of
    // the form 10xxxxxx) before offset gives the original byte offset. Example: original 0xE9 '<'
    // becomes 0xC3 0xA9 '<'; converted offset 2 counts one lead byte, giving original offset 1.
    std::ptrdiff_t characters = 0;
    for (std::ptrdiff_t i = 0; i < offset && i < static_cast<std::ptrdiff_t>(converted.size()); ++i)
        if ((static_cast<unsigned char>(converted[static_cast<std::size_t>(i)]) & 0xC0) != 0x80) ++characters;
    return std::min<std::ptrdiff_t>(characters, static_cast<std::ptrdiff_t>(original.size()));
}

// Lines are 1-based and advance only on '\n', so a lone '\r' does not start a line.
int LineOf(std::string_view text, std::size_t offset) {
    int line = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i)
        if (text[i] == '\n') ++line;
    return line;
}

int ColumnOf(std::string_view text, std::size_t offset) {
    // For offset 0 the line starts at 0. Otherwise it starts just after the last '\n' before
    // offset.
    std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    lineStart = (lineStart == std::string_view::npos || offset == 0) ? 0 : lineStart + 1;
    int column = 1;
    // Counts characters, not bytes, matching XmlException's column. Example: in "ab\nc" followed
    // by 0xC3 0xA9 'x', offset 6 ('x') starts from index 3, counts 'c' and 0xC3, and gives column
    // 3.
    for (std::size_t i = lineStart; i < offset && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    return column;
}

} // namespace

IXMLDOMDocumentPtr XmlHelper::GetDomDocument() { return DomDocument::Create(); }

IXMLDOMDocumentPtr XmlHelper::CreateDocument(const char* rootName) {
    IXMLDOMDocumentPtr document = GetDomDocument();
    CString declaration;
    // The "xml" processing instruction becomes the document's declaration and goes first; the root
    // element follows it.
    declaration.Format(" version='1.0' encoding='%s'", GetEncoding());
    document.AppendChild(document.CreateProcessingInstruction("xml", declaration));
    document.AppendChild(document.CreateElement(rootName));
    return document;
}

// Whatever declaration GetXml produces is rewritten so that non-empty output names GetEncoding.
CString XmlHelper::GetXmlText(const IXMLDOMDocumentPtr& document) { return InsertEncoding(document.GetXml()); }

IXMLDOMDocumentPtr XmlHelper::LoadDomDocumentFromString(const CString& text) {
    std::string_view source = text.view();
    std::size_t invalid = StringHelper::FindInvalidUtf8(source);
    // Valid UTF-8 is parsed as it stands, whatever encoding the declaration names.
    if (invalid == std::string_view::npos) return DomDocument::ParseUtf8(text);

    std::optional<Declaration> decl = FindDeclaration(source);
    std::optional<SingleByteEncoding> legacy;
    if (decl && decl->hasEncoding)
        legacy = LegacyEncoding(source.substr(decl->valueStart, decl->valueEnd - decl->valueStart));
    // Without a declared legacy encoding, the error points at the first invalid byte of the
    // caller's text.
    if (!legacy)
        throw XmlException::ParseError("Invalid UTF-8 text", static_cast<std::ptrdiff_t>(invalid), LineOf(source, invalid),
                                       ColumnOf(source, invalid));

    // A legacy single-byte document: convert, then report positions in the caller's text.
    CString converted(ConvertToUtf8(source, *legacy));
    try {
        return DomDocument::ParseUtf8(converted);
    } catch (const XmlException& error) {
        // Other XmlExceptions propagate unchanged.
        if (!error.IsParseError()) throw;
        std::ptrdiff_t offset = OriginalOffset(source, converted.view(), error.GetOffset());
        // The message without its position, which the new one adds back.
        CString description = error.GetMessage();
        // The position suffix from ParseError is cut, so the rethrown message states only the
        // original-text position.
        int cut = description.Find(" at line ");
        if (cut >= 0) description = description.Left(cut);
        throw XmlException::ParseError(description, offset, error.GetLine(), error.GetColumn());
    }
}

IXMLDOMDocumentPtr XmlHelper::LoadDomDocumentFromFile(const CString& path) {
    // Binary mode keeps bytes and line ends exactly as in the file, so reported offsets are file
    // offsets.
    std::ifstream file(path.GetString(), std::ios::binary);
    if (!file) throw XmlException("Cannot open the XML file \"%s\"", path);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw XmlException("Cannot read the XML file \"%s\"", path);
    try {
        return LoadDomDocumentFromString(CString(std::move(content)));
    } catch (const XmlException& error) {
        // The wrapped exception is built from a message alone, so it is not a parse error; the
        // offset, line and column survive only in the message text.
        throw XmlException("%s: %s", path, error.GetMessage());
    }
}

CString XmlHelper::GetEncoding() { return "UTF-8"; }

CString XmlHelper::InsertEncoding(const CString& xmlText) {
    std::string_view text = xmlText.view();
    // Empty text is returned unchanged, with no declaration added.
    if (text.empty()) return xmlText;
    std::optional<Declaration> decl = FindDeclaration(text);
    const std::string encoding = GetEncoding().str();
    if (!decl) {
        // With no declaration, a double-quoted one is put in front and a leading byte-order mark
        // is dropped; anything after the mark is kept.
        std::string result = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
        std::size_t bodyStart = text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
        result.append(text.substr(bodyStart));
        return CString(std::move(result));
    }
    std::string result;
    // White space before a declaration is not allowed; a byte-order mark is dropped too,
    // since the declaration says what the text is.
    if (decl->hasEncoding) {
        // Copying from decl->start drops the byte-order mark and leading white space. Only the
        // value between the quotes is replaced.
        result.append(text.substr(decl->start, decl->valueStart - decl->start));
        result.append(encoding);
        result.append(text.substr(decl->valueEnd));
    } else {
        // The encoding pseudo-attribute is inserted right after the version, in the version's
        // quotes.
        result.append(text.substr(decl->start, decl->insertAt - decl->start));
        result.append(" encoding=").append(1, decl->quote).append(encoding).append(1, decl->quote);
        result.append(text.substr(decl->insertAt));
    }
    return CString(std::move(result));
}

} // namespace Kavo::Xml

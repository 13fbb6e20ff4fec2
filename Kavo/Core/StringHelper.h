#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"

#include <cstddef>
#include <string_view>

// Checks and conversions of texts: object ids, names in URLs, HTML to plain text, sizes
// and whole text files. Texts are UTF-8. All operations are static and thread-safe.
class KTWEB_API StringHelper {
public:
    StringHelper() = delete;

    // Object ids are the keys that object links ("oid://page/...") and URLs carry, so they
    // hold only ASCII letters, digits, "_", "-" and "." and start with a letter, a digit
    // or "_" (GUID texts start with a hex digit and must pass). Empty is not valid.
    static bool IsValidObjectID(const CString& id);

    // A valid object id made from a display name. Letters and digits stay (letter case
    // too); "_", "-" and "." stay, except "-" and "." at the start. Umlauts and "ß" become
    // "ae", "oe", "ue", "Ae", "Oe", "Ue", "ss"; other Latin letters lose their accents
    // ("é" -> "e", "Ø" -> "O", "Æ" -> "AE"); combining accents are dropped. Blanks,
    // punctuation and other characters separate words: each run becomes one "_", none
    // at either end ("Über uns!" -> "Ueber_uns").
    // A name that keeps nothing but is not blank (only punctuation or non-Latin script)
    // gives "x" and the hexadecimal code of each character instead ("!?" -> "x21x3f"),
    // so different names still give different ids. Empty or blank names give "".
    static CString MakeValidObjectID(const CString& name);

    // An identifier such as a URL protocol: an ASCII letter or "_", then ASCII letters,
    // digits or "_". Empty is not valid.
    static bool IsValidIdentifier(const CString& text);

    // True when text holds no character that a file name may not hold on the platforms
    // a site is published to: control characters and \ / : * ? " < > |. Characters in
    // extraAllowed are accepted too ("/@" for URL paths). Other bytes, UTF-8 letters
    // included, are fine; an empty text holds nothing wrong and passes.
    static bool IsValidFileName(const CString& text, const char* extraAllowed = "");

    // True when text may stand after "?" in a URL: ASCII letters, digits and
    // - . _ ~ ! $ & ' ( ) * + , ; = : @ / ?, a "%" only as the start of a "%XX" escape,
    // and UTF-8 text (browsers encode it). Blanks, controls, " < > \ ^ ` { | } # fail.
    // An empty text passes.
    static bool IsValidUrlParamString(const CString& text);

    // The URL trimmed of blanks with every character that may not stand in a URL
    // percent-encoded: blanks ("%20"), controls, " < > \ ^ ` { | }, bytes of UTF-8 text,
    // a "%" that starts no "%XX" escape ("%25") and any "#" after the first ("%23").
    // A "\" before the query becomes "/". A well-formed URL comes back unchanged.
    static CString GetWellFormedUrl(const CString& url);

    // The text without its HTML tags, comments, and the content of script and style
    // elements. A "<" that starts no tag ("a < b") stays; a tag left open at the end of
    // the text stays as text. Entities are not touched.
    static CString StripHtmlTags(const CString& html);

    // The text with HTML character references decoded: named ones ("&amp;", "&auml;",
    // "&euro;", ...; names are case-sensitive) and numeric ones ("&#228;", "&#xE4;").
    // Meant for plain text, so a no-break space ("&nbsp;", "&#160;") becomes a blank.
    // References that are unknown, lack their ";" or name no character stay as they are.
    static CString StripHtmlEntities(const CString& html);

    // A size in kilobytes as text, in the C locale ("." as decimal point, no grouping):
    // two decimals below 10, one below 100, none from 100 on, with trailing zeros and a
    // bare "." removed: 0 -> "0", 0.5 -> "0.5", 1.25 -> "1.25", 12.34 -> "12.3",
    // 1536.4 -> "1536". A size above 0 that would show as 0 shows as "0.01". A negative
    // or non-finite size raises Kavo::Exception.
    static CString FormatFileSize(double kiloBytes);

    // The whole file as UTF-8 text. A UTF-8 byte order mark is dropped; text with a
    // UTF-16 byte order mark is converted; other text that is not valid UTF-8 is taken
    // as windows-1252 (the legacy encoding of older files) and converted. A file that
    // cannot be read (missing, a folder, no permission) raises Kavo::IO::IOException.
    static CString ReadTextFile(const Kavo::IO::Filename& path);

    // The offset of the first byte that is not part of a valid UTF-8 character
    // (overlong forms, surrogates, cut-off sequences and bytes above U+10FFFF are
    // invalid), or std::string_view::npos when the whole text is valid. ASCII text is
    // checked eight bytes at a time: it is meant for every text that crosses a boundary.
    static std::size_t FindInvalidUtf8(std::string_view text) noexcept;
    static bool IsValidUtf8(std::string_view text) noexcept { return FindInvalidUtf8(text) == std::string_view::npos; }

    // The number of characters in UTF-8 text, as text columns count their declared size.
    static long CountCharacters(std::string_view text) noexcept;

    // The first maxCharacters characters of text, or text itself when it is not longer.
    // The cut never falls inside a UTF-8 sequence, so a text cut to fit a column stays
    // valid UTF-8. A negative count gives "".
    static CString LeftCharacters(const CString& text, long maxCharacters);

    // The text with each byte that is not part of a valid UTF-8 character replaced by
    // U+FFFD; valid text comes back unchanged.
    static CString ReplaceInvalidUtf8(std::string_view text);
};

/*
 * Tests XmlHelper's loading and encoding helpers. Declared single-byte documents are converted to
 * UTF-8 on load, and parse errors carry a line, a column and an offset in the caller's bytes.
 * InsertEncoding adds or rewrites the declaration, and files load with or without a byte-order
 * mark. Each test feeds literal text or a temporary file and checks the resulting text, attributes
 * or exception fields.
 */
#include "Kavo/Xml/XmlHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using Kavo::Xml::XmlException;
using Kavo::Xml::XmlHelper;

TEST(XmlHelper, LegacySingleByteDocumentsAreConvertedToUtf8) {
    struct Case {
        const char* encoding;
        const char* bytes;
        const char* utf8;
    };
    // Each case gives content in a declared single-byte encoding and the UTF-8 bytes it must
    // become, checked in both the text and an attribute.
    const Case cases[] = {
        {"windows-1252", "\xC4rzte \xF6\xFC \x80 \x93q\x94", "\xC3\x84rzte \xC3\xB6\xC3\xBC \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D"},
        {"ISO-8859-1", "Gr\xFC\xDF""e", "Gr\xC3\xBC\xC3\x9F""e"},
        {"iso-8859-15", "\xA4 \xBD", "\xE2\x82\xAC \xC5\x93"},
    };
    for (const Case& c : cases) {
        CString text;
        text.Format("<?xml version=\"1.0\" encoding=\"%s\"?><r a=\"%s\">%s</r>", c.encoding, c.bytes, c.bytes);
        IXMLDOMDocumentPtr doc = XmlHelper::LoadDomDocumentFromString(text);
        EXPECT_EQ(doc->GetDocumentElement()->GetText(), c.utf8) << c.encoding;
        EXPECT_EQ(doc->GetDocumentElement()->GetAttributeText("a"), c.utf8) << c.encoding;
        // Once in memory the document is UTF-8, and its declaration says so.
        EXPECT_EQ(doc->GetFirstChild()->GetText(), "version=\"1.0\" encoding=\"UTF-8\"") << c.encoding;
    }

    // Text that is already UTF-8 is not converted twice, whatever the declaration says.
    IXMLDOMDocumentPtr utf8 = XmlHelper::LoadDomDocumentFromString(
        "<?xml version='1.0' encoding='windows-1252'?><r>\xC3\xA4</r>");
    // Under conversion, each of the two bytes would become a multi-byte sequence and the text
    // would grow. Keeping the length shows the valid UTF-8 was left alone.
    EXPECT_EQ(utf8->GetDocumentElement()->GetText(), "\xC3\xA4");
}

TEST(XmlHelper, MalformedTextReportsWhereItWentWrong) {
    struct Case {
        const char* text;
        int line;
        int column;
    };
    // Lines and columns are 1-based and columns count characters: in the fifth case the bare < is
    // the 6th character but the 8th byte.
    const Case cases[] = {
        {"<r>\n  <a>\n</r>", 3, 3},                 // mismatched end tag
        {"<r a=\"1\" a=\"2\"/>", 1, 2},             // duplicate attribute
        {"<r/><s/>", 1, 6},                         // second root element
        {"<r/>text", 1, 5},                         // text after the root
        {"<r>\xC3\xA4\xC3\xB6<", 1, 6},             // columns count characters
        {"", 1, 1},                                 // nothing at all
        {"<r>\n\xFF</r>", 2, 1},                    // not UTF-8, no legacy declaration
    };
    for (const Case& c : cases) {
        try {
            XmlHelper::LoadDomDocumentFromString(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const XmlException& e) {
            EXPECT_TRUE(e.IsParseError()) << c.text;
            EXPECT_EQ(e.GetLine(), c.line) << c.text << ": " << e.what();
            EXPECT_EQ(e.GetColumn(), c.column) << c.text << ": " << e.what();
            EXPECT_NE(CString(e.what()).Find("line"), -1);
        }
    }
}

TEST(XmlHelper, ParseErrorOffsetsCountTheCallersBytes) {
    // In a converted windows-1252 document the offset is that of the original single bytes.
    CString text("<?xml version='1.0' encoding='windows-1252'?><r>\xE4\xE4\xE4<</r>");
    try {
        XmlHelper::LoadDomDocumentFromString(text);
        FAIL();
    } catch (const XmlException& e) {
        EXPECT_EQ(e.GetOffset(), text.Find("<</r>") + 1) << e.what();
        EXPECT_EQ(e.GetColumn(), text.Find("<</r>") + 2) << e.what();
    }
}

TEST(XmlHelper, InsertEncodingNamesUtf8InTheDeclaration) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A missing declaration is added, followed by a line break. An existing declaration gets its
    // encoding inserted after version or replaced, keeping its quote style. Leading white space is
    // dropped, and empty input stays empty.
    const Case cases[] = {
        {"<root/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>"},
        {"<?xml version=\"1.0\"?><root/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root/>"},
        {"<?xml version='1.0' encoding='windows-1252'?><root/>", "<?xml version='1.0' encoding='UTF-8'?><root/>"},
        {"<?xml version='1.0' standalone='yes'?><r/>", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><r/>"},
        {"\n  <?xml version=\"1.0\"?><r/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(XmlHelper::InsertEncoding(c.in), c.out) << c.in;
    EXPECT_EQ(XmlHelper::GetEncoding(), "UTF-8");
}

TEST(XmlHelper, LoadsFiles) {
    auto path = std::filesystem::temp_directory_path() / ("kt-xml-" + std::to_string(::getpid()) + ".tressel");
    {
        // Binary mode writes the bytes exactly as given, with no line-ending translation.
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<kavoTressel><configuration version=\"1\" "
               "alternativeTitle=\"Caf\xE9\"/></kavoTressel>";
    }
    IXMLDOMDocumentPtr doc = XmlHelper::LoadDomDocumentFromFile(path.string().c_str());
    // The single high byte after Caf is read through the windows-1252 declaration and comes back
    // as a two-byte UTF-8 sequence.
    EXPECT_EQ(doc->SelectSingleNode("/kavoTressel/configuration")->GetAttributeText("alternativeTitle"), "Caf\xC3\xA9");

    // Editors often put a byte-order mark in front.
    {
        std::ofstream out(path, std::ios::binary);
        // The three leading bytes must be skipped before the declaration is read.
        out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><kavoTressel/>";
    }
    EXPECT_EQ(XmlHelper::LoadDomDocumentFromFile(path.string().c_str())->GetDocumentElement()->GetNodeName(),
              "kavoTressel");
    std::filesystem::remove(path);
    // Loading a file that no longer exists raises XmlException rather than a COM error.
    EXPECT_THROW(XmlHelper::LoadDomDocumentFromFile(path.string().c_str()), XmlException);
}

/*
 * Tests the DOM wrapper reached through XmlHelper and Kavo::Xml::DomDocument: declarations,
 * escaping and round trips of values, refusal of non-UTF-8 and ill-formed input, tree rules, null
 * handles, XPath selection and the ForEachChildText reader. Most tests build a value document with
 * NewValueDocument, serialize it with GetXml or InsertEncoding, reload it with
 * LoadDomDocumentFromString and compare text. Errors are seen in two ways: XmlException for
 * content and parse problems, and _com_error HRESULTs, captured by ComErrorOf, for null handles
 * and tree-structure failures. ForEachChildText results are checked against what the loaded
 * document reports for the same input.
 */
#include "Framework/ComError.h"
#include "Kavo/Xml/XmlHelper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Kavo::Xml::DomNodeType;
using Kavo::Xml::XmlException;
using Kavo::Xml::XmlHelper;

namespace {

// Runs the action and returns the HRESULT of a _com_error it throws, or S_OK when it returns
// normally. Other exception types pass through to the test.
HRESULT ComErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

// The value block every entity writes: a hand-made "xml" processing instruction, then "root".
IXMLDOMDocumentPtr NewValueDocument(IXMLDOMElementPtr& root) {
    IXMLDOMDocumentPtr doc = XmlHelper::GetDomDocument();
    CString data;
    // The instruction data starts with a space and uses single quotes. The serialized declarations
    // expected below use double quotes, so the written form is not this string.
    data.Format(" version='1.0' encoding='%s'", XmlHelper::GetEncoding());
    doc->AppendChild(doc->CreateProcessingInstruction("xml", data));
    root = doc->CreateElement("root");
    // root is an out parameter so that callers add children to the same element the document
    // holds.
    doc->AppendChild(root);
    return doc;
}

// Counts matches by restarting Find one past each match, so overlapping matches count too. For
// example, "aaa" with needle "aa" finds positions 0 and 1 and returns 2.
int CountOf(const CString& text, const char* needle) {
    int count = 0;
    for (int pos = text.Find(needle); pos >= 0; pos = text.Find(needle, pos + 1)) ++count;
    return count;
}

} // namespace

TEST(XmlDom, ValueBlockHasExactlyOneUtf8Declaration) {
    IXMLDOMElementPtr root;
    IXMLDOMDocumentPtr doc = NewValueDocument(root);
    CString xml = XmlHelper::InsertEncoding(doc->GetXml());
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>");
    EXPECT_EQ(CountOf(xml, "<?xml"), 1);

    // A declaration appended late, or twice, still ends up single and first.
    IXMLDOMDocumentPtr other = XmlHelper::GetDomDocument();
    other->AppendChild(other->CreateElement("settings"));
    // The declaration is appended after the root element, and twice, yet GetXml writes exactly
    // one, in front of settings.
    other->AppendChild(other->CreateProcessingInstruction("xml", "version='1.0'"));
    other->AppendChild(other->CreateProcessingInstruction("xml", " version='1.0' encoding='UTF-8'"));
    EXPECT_EQ(other->GetXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings/>");

    // Reloading and saving again does not add a declaration either.
    IXMLDOMDocumentPtr reloaded = XmlHelper::LoadDomDocumentFromString(xml);
    EXPECT_EQ(XmlHelper::InsertEncoding(reloaded->GetXml()), xml);
}

TEST(XmlDom, DeclarationDataIsChecked) {
    IXMLDOMDocumentPtr doc = XmlHelper::GetDomDocument();
    // Each data string lacks a version, leaves a value unquoted or a quote unclosed, or adds the
    // unknown pseudo-attribute foo, so creating the instruction throws.
    for (const char* data : {"", "encoding='UTF-8'", "version=1.0", "version='1.0' foo='x'", "version='1.0"})
        EXPECT_THROW(doc->CreateProcessingInstruction("xml", data), XmlException) << data;
    IXMLDOMElementPtr element = doc->CreateElement("a");
    // A declaration is accepted only at document level, so appending one under an element throws.
    EXPECT_THROW(element->AppendChild(doc->CreateProcessingInstruction("xml", "version='1.0'")), XmlException);
}

TEST(XmlDom, TextAndAttributeValuesSurviveARoundTrip) {
    // Each value is written three ways, as the attribute and CDATA of field and as the text of
    // column, then read back after a full serialize-and-parse cycle. The empty and whitespace-only
    // values check that nothing is dropped or trimmed.
    const char* const values[] = {
        "",
        "plain",
        "<b>bold</b> & \"quoted\" 'single'",
        "a ]]> b ]]]]> c",  // CDATA must be split when written
        "  ",               // white space alone is a value too
        "line1\r\nline2\ttab\n",
        "Gr\xC3\xBC\xC3\x9F""e \xE2\x82\xAC",
        "&amp; is not decoded twice &lt;",
    };
    for (const char* value : values) {
        IXMLDOMElementPtr root;
        IXMLDOMDocumentPtr doc = NewValueDocument(root);
        IXMLDOMElementPtr cdata = doc->CreateElement("field");
        cdata->SetAttribute("name", value);
        cdata->AppendChild(doc->CreateCDATASection(value));
        root->AppendChild(cdata);
        IXMLDOMElementPtr text = doc->CreateElement("column");
        text->PutText(value);
        root->AppendChild(text);

        // The round trip goes through the serialized string, so escaping on write and unescaping
        // on read must cancel each other out.
        IXMLDOMDocumentPtr back = XmlHelper::LoadDomDocumentFromString(XmlHelper::InsertEncoding(doc->GetXml()));
        IXMLDOMNodePtr field = back->SelectSingleNode("/root/field");
        // ASSERT ends the test if field is lost, because the lines after it would otherwise call
        // through a null node.
        ASSERT_TRUE(field) << value;
        EXPECT_EQ(field->GetText(), value) << "CDATA: " << value;
        EXPECT_EQ(field->GetAttributeText("name"), value) << "attribute: " << value;
        EXPECT_EQ(back->SelectSingleNode("/root/column")->GetText(), value) << "text: " << value;
    }
}

// A stray Latin-1 byte would make the stored document unreadable: values that are not
// UTF-8 are refused, naming where they were to go, and the node keeps what it held.
TEST(XmlDom, ValuesThatAreNotUtf8AreRefused) {
    // field and label start with valid values. The refused writes below must leave those values as
    // they are.
    IXMLDOMDocumentPtr doc = XmlHelper::CreateDocument("fields");
    IXMLDOMElementPtr field = doc.GetDocumentElement().AppendChild(doc.CreateElement("field"));
    field.SetAttribute("name", "Café");
    IXMLDOMElementPtr label = field.AppendChild(doc.CreateElement("label"));
    label.PutText("Crème");
    const CString latin1("Caf\xE9");
    // Each entry pairs a write of the same single-byte string with the location text that its
    // XmlException message must contain. The last entry expects the refused element name to be
    // quoted in the message.
    const struct {
        const char* where;
        std::function<void()> set;
    } refused[] = {
        {"value of the attribute \"name\" of <field>", [&] { field.SetAttribute("name", latin1); }},
        {"value of the attribute \"name\" of <field>", [&] { field.SelectSingleNode("@name").PutText(latin1); }},
        {"text of <label>", [&] { label.PutText(latin1); }},
        {"text node in <label>", [&] { label.GetFirstChild().PutText(latin1); }},
        {"new CDATA section", [&] { doc.CreateCDATASection(latin1); }},
        {"new text node", [&] { doc.CreateTextNode(latin1); }},
        {"name \"Caf\xEF\xBF\xBD\"", [&] { doc.CreateElement(latin1); }},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.where);
        try {
            r.set();
            // Reached only if set() returned normally. Any exception other than XmlException ends
            // the test as an error.
            ADD_FAILURE() << "no exception";
        } catch (const XmlException& e) {
            EXPECT_NE(e.GetMessage().Find(r.where), -1) << e.what();
        }
    }
    // After the refused writes the earlier values are still in place, and the document still
    // serializes to text that parses.
    EXPECT_EQ(field.GetAttributeText("name"), "Café");
    EXPECT_EQ(label.GetText(), "Crème");
    EXPECT_NO_THROW(XmlHelper::LoadDomDocumentFromString(XmlHelper::GetXmlText(doc)));
}

TEST(XmlDom, MarkupInValuesIsEscaped) {
    IXMLDOMElementPtr root;
    IXMLDOMDocumentPtr doc = NewValueDocument(root);
    // Inside a double-quoted attribute the double quote, < and & are escaped, while > and the
    // single quote are left as they are. Text content also escapes >.
    root->SetAttribute("a", "x\"<&>'y");
    root->PutText("</root><evil/>");
    EXPECT_EQ(root->GetXml(), "<root a=\"x&quot;&lt;&amp;>'y\">&lt;/root&gt;&lt;evil/&gt;</root>");
    // A ]]> inside CDATA is split across two sections: the first ends after x]], and the second
    // starts with >y.
    IXMLDOMNodePtr cdata = doc->CreateCDATASection("x]]>y");
    EXPECT_EQ(cdata->GetXml(), "<![CDATA[x]]]]><![CDATA[>y]]>");
}

TEST(XmlDom, AttributesReadAsVariantsAndWriteInTheCLocale) {
    IXMLDOMDocumentPtr doc = XmlHelper::LoadDomDocumentFromString("<general port=\"21\" empty=\"\"/>");
    IXMLDOMElementPtr general = doc->GetDocumentElement();
    // Attributes come back as string variants. An empty attribute comes back as an empty string,
    // and a missing one as a null variant.
    EXPECT_EQ(general->GetAttribute("port"), _variant_t(CString("21")));
    EXPECT_EQ(general->GetAttribute("empty"), _variant_t(CString()));
    EXPECT_TRUE(general->GetAttribute("missing").IsNull());
    EXPECT_FALSE(general->HasAttribute("missing"));

    // Numbers, booleans and variants are written in text form: 0.5 keeps its point, true is
    // spelled out, and a null variant writes an empty value. New attributes go after the existing
    // ones.
    general->SetAttribute("port", 2121);
    general->SetAttribute("ratio", 0.5);
    general->SetAttribute("on", true);
    general->SetAttribute("big", 4294967295u);
    general->SetAttribute("variant", _variant_t(-7));
    general->SetAttribute("null", _variant_t::Null());
    EXPECT_EQ(general->GetXml(),
              "<general port=\"2121\" empty=\"\" ratio=\"0.5\" on=\"true\" big=\"4294967295\" variant=\"-7\" null=\"\"/>");
    std::vector<CString> names = general->GetAttributeNames();
    // The count is seven: the two loaded attributes plus the five added. port is overwritten in
    // place, not duplicated.
    EXPECT_EQ(names.size(), 7u);

    EXPECT_THROW(general->SetAttribute("bad name", "x"), XmlException);
    // Element and attribute names are checked: a name with a space, a leading digit or no
    // characters is refused.
    EXPECT_THROW(doc->CreateElement("1st"), XmlException);
    EXPECT_THROW(doc->CreateElement(""), XmlException);
    // Using a text node as an element fails the interface query with E_NOINTERFACE instead of
    // raising an XmlException.
    EXPECT_EQ(ComErrorOf([&] { doc->CreateTextNode("t")->SetAttribute("a", "b"); }), E_NOINTERFACE);
}

TEST(XmlDom, TextJoinsEveryTextAndCdataPiece) {
    // The split CDATA joins back into ]]>. The comment is skipped and the nested i element's text
    // is included, giving ab]]>cde.
    IXMLDOMDocumentPtr doc = XmlHelper::LoadDomDocumentFromString(
        "<r><v>a<![CDATA[b]]]]><![CDATA[>c]]>d<!-- not text --><i>e</i></v></r>");
    EXPECT_EQ(doc->SelectSingleNode("/r/v")->GetText(), "ab]]>cde");
    EXPECT_EQ(doc->GetText(), "ab]]>cde");

    // PutText replaces all the pieces by one.
    IXMLDOMNodePtr v = doc->SelectSingleNode("//v");
    v->PutText("new");
    EXPECT_EQ(v->GetXml(), "<v>new</v>");
    // v had six children before PutText: two text pieces, two CDATA sections, a comment and an
    // element. PutText leaves exactly one.
    EXPECT_EQ(v->GetChildNodes().GetLength(), 1);

    // Indentation between elements is not content; white space as the only content is.
    IXMLDOMDocumentPtr indented = XmlHelper::LoadDomDocumentFromString("<r>\n  <a>x</a>\n  <b> </b>\n</r>\n");
    // The three whitespace runs between elements are dropped, so the root has 2 children, not 5.
    // The single space inside b is content, so the text is x followed by a space.
    EXPECT_EQ(indented->GetDocumentElement()->GetChildNodes().GetLength(), 2);
    EXPECT_EQ(indented->GetDocumentElement()->GetText(), "x ");
}

// The reader without a document gives what the document would, and refuses what parsing
// refuses, with the position.
TEST(XmlDom, ChildTextsAreReadAsTheDocumentReadsThem) {
    // The input has several cases: a field whose CDATA is followed by ]]> as text, a processing
    // instruction and a non-field sibling that must be skipped, mixed content with a nested
    // element, and an entity-escaped attribute.
    const CString text = "<?xml version=\"1.0\"?><fields><field name=\"a\"><![CDATA[x]]>]]></field>"
                         "<?field not an element?><other name=\"o\">no</other>"
                         "<field>a<![CDATA[b]]><i>c</i></field><field name=\"&quot;q&quot;\"/></fields>";
    std::vector<std::pair<CString, CString>> read;
    // collect takes both strings by rvalue reference and moves them into read.
    const auto collect = [&](CString&& name, CString&& value) { read.emplace_back(std::move(name), std::move(value)); };
    // The arguments are the root name, the child element name and the attribute whose value
    // becomes the first element of each pair. The second element is the child's full text.
    Kavo::Xml::DomDocument::ForEachChildText(text, "fields", "field", "name", collect);
    std::vector<std::pair<CString, CString>> expected;
    IXMLDOMDocumentPtr doc = XmlHelper::LoadDomDocumentFromString(text);
    // The expected pairs come from the loaded document, so the reader is held to the DOM's text
    // rules.
    for (const IXMLDOMNodePtr& field : doc->SelectNodes("/fields/field"))
        expected.emplace_back(field.GetAttributeText("name"), field.GetText());
    EXPECT_EQ(read, expected);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].second, "x]]>");
    EXPECT_EQ(read[1].second, "abc");
    EXPECT_EQ(read[2].first, "\"q\"");

    read.clear();
    // A different root name is not an error, and no child is reported.
    Kavo::Xml::DomDocument::ForEachChildText(text, "other-root", "field", "name", collect);
    EXPECT_TRUE(read.empty());
    // Duplicate attributes, two roots, an unclosed element and empty input must each raise an
    // exception that reports a parse error.
    for (const char* bad : {"<fields><field name=\"a\" name=\"b\"/></fields>", "<fields></fields><fields/>",
                            "<fields><field>", ""}) {
        SCOPED_TRACE(bad);
        try {
            Kavo::Xml::DomDocument::ForEachChildText(bad, "fields", "field", "name", collect);
            ADD_FAILURE() << "malformed text must be refused";
        } catch (const XmlException& e) {
            EXPECT_TRUE(e.IsParseError());
        }
    }
}

// The stored form is read without the parser; every text, in that form or near it, must
// come out as the document reads it, and malformed text must fail with the parser's error.
TEST(XmlDom, ChildTextsOfTheStoredFormMatchTheDocument) {
    const char* const cases[] = {
        // The form written for field values, and what lies next to it.
        "<?xml version=\"1.0\"?><fields><field name=\"Title\"><![CDATA[A & <b>B</b>]]></field>"
        "<field name=\"Body\"><![CDATA[x]]><![CDATA[]]]]><![CDATA[>y]]></field></fields>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fields>\n  <field name=\"a\"><![CDATA[]]></field>\n</fields>\n",
        "<fields/>",
        "<fields></fields>",
        "<fields><field name=\"\"/><field/><field name=\"e\"></field><field name=\"w\">  </field></fields>",
        "<fields><field name=\"t\">plain text\r\nover lines</field></fields>",
        "<fields><field name=\"t\">a &amp; b &#60; &#x3e;</field><field name=\"a&amp;b\">x</field></fields>",
        "<fields><field name=\"t\">a<![CDATA[b]]></field><field name=\"c\"> <![CDATA[d]]> </field></fields>",
        "<fields><field name=\"t\"><!-- c --><![CDATA[b]]></field><field name='q'>x</field></fields>",
        "<fields><field name=\"tab\tbed\">x</field><field name=\"t\" lang=\"en\">y</field></fields>",
        "<fields><field id=\"1\">x</field><fieldset name=\"s\">y</fieldset>text<other/></fields>",
        "<fields ><field name=\"a\">x</field ></fields>",
        "<other><field name=\"a\">x</field></other>",
        "  <fields><field name=\"a\">x]]&gt;</field></fields>  <!-- after -->",
        // Brackets inside a section: it ends at the first "]]>".
        "<fields><field name=\"a\"><![CDATA[a]b]]c]]]></field><field name=\"b\"><![CDATA[]]]]></field></fields>",
        // Malformed: the parser's error, with its position.
        "<fields><field name=\"a\"><![CDATA[open</field></fields>",
        "<fields><field name=\"a\"><![CDATA[x]]",
        "<fields><field name=\"a\"><![CDATA[x]",
        "<fields><field name=\"a\">x</field>",
        "<fields><field name=\"a\">x</fields>",
        "<fields><field name=\"a\" name=\"b\">x</field></fields>",
        "<fields><field name=\"a>x</field></fields>",
        "<fields><field name=\"a\">&bogus;</field></fields>",
        "<fields/><fields/>",
        "<fields/>trailing",
        "",
    };
    // More fields than are kept in place.
    std::string many = "<fields>";
    for (int i = 0; i < 11; ++i) many += "<field name=\"f" + std::to_string(i) + "\"><![CDATA[v]]></field>";
    many += "</fields>";
    std::vector<const char*> texts(std::begin(cases), std::end(cases));
    texts.push_back(many.c_str());
    // Both readers' errors are turned into message plus offset, so empty strings on both sides
    // mean that both succeeded.
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<std::pair<CString, CString>> read, expected;
        CString readError, expectedError;
        try {
            Kavo::Xml::DomDocument::ForEachChildText(text, "fields", "field", "name", [&](CString&& name, CString&& value) {
                read.emplace_back(std::move(name), std::move(value));
            });
        } catch (const XmlException& e) {
            readError.Format("%s @%d", e.what(), static_cast<int>(e.GetOffset()));
        }
        try {
            const Kavo::Xml::DomDocument doc = Kavo::Xml::DomDocument::ParseUtf8(text);
            // When the root is not fields, the DOM side expects no pairs, matching the reader's
            // empty result for another root.
            if (doc.GetDocumentElement().GetNodeName() == "fields")
                for (const IXMLDOMNodePtr& field : doc.SelectNodes("/fields/field"))
                    expected.emplace_back(field.GetAttributeText("name"), field.GetText());
        } catch (const XmlException& e) {
            expectedError.Format("%s @%d", e.what(), static_cast<int>(e.GetOffset()));
        }
        EXPECT_EQ(readError, expectedError);
        EXPECT_EQ(read, expected);

        // The same from a view that bytes follow, as a row's text read in place.
        const std::string buffer = std::string(text) + "</fields><field name=\"after\">x</field>";
        std::vector<std::pair<CString, CString>> viewed;
        CString viewError;
        try {
            Kavo::Xml::DomDocument::ForEachChildText(
                std::string_view(buffer).substr(0, std::strlen(text)), "fields", "field", "name",
                [](void* context, CString&& name, CString&& value) {
                    static_cast<std::vector<std::pair<CString, CString>>*>(context)->emplace_back(std::move(name),
                                                                                                  std::move(value));
                },
                &viewed);
        } catch (const XmlException& e) {
            viewError.Format("%s @%d", e.what(), static_cast<int>(e.GetOffset()));
        }
        // The view must fail exactly as the full document does, offset included.
        EXPECT_EQ(viewError, expectedError);
        EXPECT_EQ(viewed, expected);
    }
}

TEST(XmlDom, DetachedAndRemovedNodesStayUsableButOutOfSight) {
    IXMLDOMElementPtr root;
    IXMLDOMDocumentPtr doc = NewValueDocument(root);
    // An element that is created but not attached is invisible to XPath, has no parent and does
    // not appear in the serialized document.
    IXMLDOMElementPtr pending = doc->CreateElement("item");
    pending->SetAttribute("id", 1);
    EXPECT_FALSE(doc->SelectSingleNode("//item"));
    EXPECT_FALSE(pending->GetParentNode());
    EXPECT_EQ(CountOf(doc->GetXml(), "item"), 0);

    // Attributes set after appending land in the tree: the handle follows the node.
    root->AppendChild(pending);
    // The attribute set after appending is found by XPath in the tree, so the handle refers to the
    // node itself, not to a copy.
    pending->SetAttribute("late", "yes");
    EXPECT_EQ(doc->SelectNodes("/root/item[@late='yes']").GetLength(), 1);
    EXPECT_EQ(pending->GetParentNode(), root);

    // RemoveChild returns the node. The node keeps its attributes and still answers XPath relative
    // to itself, while the document no longer finds it.
    IXMLDOMNodePtr removed = root->RemoveChild(pending);
    EXPECT_EQ(doc->SelectNodes("//item").GetLength(), 0);
    EXPECT_EQ(removed->GetAttributeText("late"), "yes");
    EXPECT_EQ(removed->SelectNodes("self::item").GetLength(), 1);
    EXPECT_EQ(root->GetXml(), "<root/>");
    // Once the child is removed, root is again the document's last child and has no next sibling.
    EXPECT_FALSE(doc->GetLastChild() == nullptr);
    EXPECT_EQ(doc->GetLastChild(), root);
    EXPECT_FALSE(root->GetNextSibling());

    // Nodes keep their document alive.
    IXMLDOMNodePtr survivor;
    {
        IXMLDOMDocumentPtr temporary = XmlHelper::LoadDomDocumentFromString("<a><b>kept</b></a>");
        // survivor's reference keeps the loaded document alive after temporary goes out of scope,
        // so its text and owner document stay readable.
        survivor = temporary->SelectSingleNode("/a/b");
    }
    EXPECT_EQ(survivor->GetText(), "kept");
    EXPECT_EQ(survivor->GetOwnerDocument()->GetDocumentElement()->GetNodeName(), "a");
}

TEST(XmlDom, TreeRulesAreEnforced) {
    IXMLDOMElementPtr root;
    IXMLDOMDocumentPtr doc = NewValueDocument(root);
    IXMLDOMDocumentPtr other = XmlHelper::GetDomDocument();
    IXMLDOMElementPtr foreign = other->CreateElement("foreign");

    // A node from another document cannot be appended directly and fails with E_INVALIDARG.
    // ImportNode with deep set to true copies it into doc first.
    EXPECT_EQ(ComErrorOf([&] { root->AppendChild(foreign); }), E_INVALIDARG);
    IXMLDOMNodePtr imported = doc->ImportNode(foreign, true);
    root->AppendChild(imported);
    EXPECT_EQ(root->GetXml(), "<root><foreign/></root>");

    // Appending root under its own descendant and removing a node that is not a child are both
    // refused with E_INVALIDARG, not with XmlException.
    EXPECT_EQ(ComErrorOf([&] { imported->AppendChild(root); }), E_INVALIDARG); // a cycle
    EXPECT_EQ(ComErrorOf([&] { root->RemoveChild(doc->CreateElement("stranger")); }), E_INVALIDARG);
    // A second document element, text at document level, a comment containing -- and text with an
    // embedded null byte (the string has length 3) are each refused with XmlException.
    EXPECT_THROW(doc->AppendChild(doc->CreateElement("second")), XmlException);
    EXPECT_THROW(doc->AppendChild(doc->CreateTextNode("loose")), XmlException);
    EXPECT_THROW(doc->CreateComment("a--b"), XmlException);
    EXPECT_THROW(doc->CreateTextNode(CString(std::string("a\0b", 3))), XmlException);

    // InsertBefore puts the node in front of the reference.
    IXMLDOMElementPtr first = doc->CreateElement("first");
    root->InsertBefore(first, imported);
    EXPECT_EQ(root->GetFirstChild(), first);
    EXPECT_EQ(first->GetNextSibling(), imported);
}

TEST(XmlDom, NullHandlesRaisePointerErrors) {
    // Default-constructed handles are null. Calling through them raises a _com_error with
    // E_POINTER, and appending a null node to a document does the same.
    IXMLDOMNodePtr none;
    IXMLDOMElementPtr noElement;
    IXMLDOMDocumentPtr noDocument;
    EXPECT_TRUE(none == nullptr);
    EXPECT_EQ(ComErrorOf([&] { none->GetText(); }), E_POINTER);
    EXPECT_EQ(ComErrorOf([&] { noElement->SetAttribute("a", "b"); }), E_POINTER);
    EXPECT_EQ(ComErrorOf([&] { noDocument->CreateElement("a"); }), E_POINTER);
    EXPECT_EQ(ComErrorOf([&] { noDocument->SelectSingleNode("/a"); }), E_POINTER);
    IXMLDOMDocumentPtr doc = XmlHelper::GetDomDocument();
    EXPECT_EQ(ComErrorOf([&] { doc->AppendChild(none); }), E_POINTER);

    // A node that is not an element gives a null element handle, as an interface query would.
    IXMLDOMElementPtr notElement = doc->CreateTextNode("t");
    EXPECT_TRUE(notElement == nullptr);
    EXPECT_FALSE(doc->GetDocumentElement());
}

TEST(XmlDom, XPathSelectsNodesAndAttributes) {
    IXMLDOMDocumentPtr doc = XmlHelper::LoadDomDocumentFromString(
        "<settings><attributes><attribute name='b'>2</attribute><attribute name='a'>1</attribute></attributes></settings>");
    // A relative path from the document selects nodes in document order, so b comes before a.
    IXMLDOMNodeListPtr list = doc->SelectNodes("settings/attributes/attribute");
    ASSERT_EQ(list->GetLength(), 2);
    EXPECT_EQ(list->GetItem(0)->GetAttributeText("name"), "b");
    // An index past the end gives a null handle instead of throwing.
    EXPECT_FALSE(list->GetItem(2));
    int walked = 0;
    while (IXMLDOMNodePtr node = list->NextNode()) ++walked;
    EXPECT_EQ(walked, 2);

    // An XPath can end on an attribute. Its text is the value, and its XML is name="value".
    IXMLDOMNodePtr attribute = doc->SelectSingleNode("//attribute[. = '1']/@name");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->GetNodeType(), DomNodeType::Attribute);
    EXPECT_EQ(attribute->GetText(), "a");
    EXPECT_EQ(attribute->GetXml(), "name=\"a\"");
    EXPECT_FALSE(doc->SelectSingleNode("/nothing"));

    // Broken syntax and an expression that yields a number instead of a node set are both refused,
    // and the message quotes the expression.
    for (const char* bad : {"///", "attribute[", "count(//attribute)"}) {
        try {
            doc->SelectNodes(bad);
            ADD_FAILURE() << bad;
        } catch (const XmlException& e) {
            EXPECT_NE(CString(e.what()).Find(bad), -1) << e.what();
        }
    }
}

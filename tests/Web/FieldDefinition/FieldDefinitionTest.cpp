/*
 * Checks the style field definitions: every field type has one XML type text and one class, a
 * style's definitions survive a store and reload with their type-specific attributes and children,
 * and definitions format values, fill list columns, validate and reset. Each test gets a style
 * from the StyleTest fixture, mostly through StyleOf with an XML fragment, or adds definitions
 * with a type's Create followed by Store. It then stores the style under a name and reads it back
 * with Reload. Create registers a definition with the style, Store puts it on the field list, and
 * an ID is drawn only when the style itself is stored.
 */
#include "Web/Style/StyleFixture.h"

#include "Kavo/Core/ValidationException.h"
#include "Kavo/Globalization/CultureInfo.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Web/WebFormAsset.h"
#include "Web/WebGenericStyleFieldDefinitionCustom.h"
#include "Web/WebGenericStyleFieldDefinitionDateTime.h"
#include "Web/WebGenericStyleFieldDefinitionImageSelect.h"
#include "Web/WebGenericStyleFieldDefinitionInfoText.h"
#include "Web/WebGenericStyleFieldDefinitionLine.h"
#include "Web/WebGenericStyleFieldDefinitionList.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLine.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineBr.h"
#include "Web/WebGenericStyleFieldDefinitionMultiLineRelative.h"
#include "Web/WebGenericStyleFieldDefinitionSingleLine.h"
#include "Web/WebGenericStyleFieldDefinitionUrlSelect.h"

#include <set>

namespace WebTest {
namespace {

using namespace Common::Webbing;
using namespace KtCommonWebTemplate::Resources;

// Casts to the concrete class by reference, so a wrong type throws std::bad_cast and the test
// fails on that line instead of dereferencing null.
template <typename T> T& As(const FieldDef::Ptr& definition) { return dynamic_cast<T&>(*definition); }

// Turns written XML text back into a document, so tests can check it node by node.
IXMLDOMDocumentPtr Parse(const CString& xml) { return Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml); }

std::vector<CString> AttributeNames(const IXMLDOMNodePtr& node) { return node.GetAttributeNames(); }

// Keeps document order, because tests compare the whole vector and the order of children is part
// of the format.
std::vector<CString> ChildNames(const IXMLDOMNodePtr& node) {
    std::vector<CString> names;
    for (const IXMLDOMNodePtr& child : node.GetChildNodes()) names.push_back(child.GetNodeName());
    return names;
}

using FieldDefinitionTest = StyleTest;

// ---- Types ----

TEST_F(FieldDefinitionTest, EveryTypeHasItsXmlTextAndClass) {
    // Eleven pairs, one per creatable type. Each is checked both ways, text to type and type to
    // text, and through Create.
    const std::vector<std::pair<FieldDef::FieldTypeEnum, const char*>> types = {
        {FieldDef::FieldTypeTextSingleLine, "text-singleline"},
        {FieldDef::FieldTypeTextMultiLine, "text-multiline"},
        {FieldDef::FieldTypeTextMultiLineBr, "text-multiline-br"},
        {FieldDef::FieldTypeTextMultiLineRelative, "text-multiline-relative"},
        {FieldDef::FieldTypeDateTime, "datetime"},
        {FieldDef::FieldTypeList, "list"},
        {FieldDef::FieldTypeImageSelect, "image-select"},
        {FieldDef::FieldTypeUrlSelect, "url-select"},
        {FieldDef::FieldTypeInfoText, "infotext"},
        {FieldDef::FieldTypeLine, "line"},
        {FieldDef::FieldTypeCustom, "custom"},
    };
    WebArticleStyle style(&web);
    for (const auto& [type, text] : types) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FieldDef::FieldTypeToXmlAttributeString(type), text);
        EXPECT_EQ(FieldDef::XmlAttributeStringToFieldType(text), type);
        const auto definition = FieldDef::Create(type, &style);
        ASSERT_TRUE(definition);
        EXPECT_EQ(definition->get_FieldType(), type);
        // Create registers the definition with the style, so Find returns the same pointer, but
        // leaves it off the field list, which is why the count below is still 0.
        EXPECT_EQ(style.Find(definition.get()), definition) << "registered with the style";
    }
    EXPECT_EQ(style.GetFieldCount(), 0) << "made, not yet listed";
    // FieldTypeReserved has no text and Create gives null for it. The text lookup is case
    // sensitive, so "Custom" and the empty text both give FieldTypeUnknown.
    EXPECT_EQ(FieldDef::FieldTypeToXmlAttributeString(FieldDef::FieldTypeReserved), "");
    EXPECT_FALSE(FieldDef::Create(FieldDef::FieldTypeReserved, &style));
    EXPECT_EQ(FieldDef::XmlAttributeStringToFieldType("Custom"), FieldDef::FieldTypeUnknown);
    EXPECT_EQ(FieldDef::XmlAttributeStringToFieldType(""), FieldDef::FieldTypeUnknown);
}

// ---- XML ----

TEST_F(FieldDefinitionTest, OneFieldOfEveryTypeSurvivesStoreAndLoad) {
    // Builds one field of every type with awkward texts: markup characters in the default value
    // and a CDATA end marker in the help text. The writer must escape or wrap these so that they
    // load back unchanged.
    auto style = boost::shared_ptr<WebArticleStyle>(new WebArticleStyle(&web));
    long position = 0;
    const auto add = [&](const FieldDef::Ptr& definition, const char* name) {
        definition->Name = name;
        // Positions run 1 to 11 and Required is true only on even positions, so both boolean
        // values are written.
        definition->Position = ++position;
        definition->Required = position % 2 == 0;
        definition->Label = CString("Label of ") + name;
        definition->DefaultValue = "default <&> 'x'";
        definition->Validation = "^\\d+$";
        definition->ValidationFlags = "i";
        definition->HelpText = "Help for ]]> you";
        definition->Width = 12.5;
        definition->Store();
        return definition;
    };
    add(WebGenericStyleFieldDefinitionSingleLine::Create(style.get()), "single");
    // add returns the shared pointer, so As gives a reference to the style's own definition, and
    // setting Height afterwards still reaches the style store below.
    As<WebGenericStyleFieldDefinitionMultiLine>(
        add(WebGenericStyleFieldDefinitionMultiLine::Create(style.get()), "multi"))
        .Height = 7.25;
    add(WebGenericStyleFieldDefinitionMultiLineBr::Create(style.get()), "multibr");
    add(WebGenericStyleFieldDefinitionMultiLineRelative::Create(style.get()), "html");
    add(WebGenericStyleFieldDefinitionDateTime::Create(style.get()), "date");
    auto& list =
        As<WebGenericStyleFieldDefinitionList>(add(WebGenericStyleFieldDefinitionList::Create(style.get()), "list"));
    list.CanEdit = true;
    list.Height = 3;
    list.Values = {"one", "two & three", ""};
    auto& image = As<WebGenericStyleFieldDefinitionImageSelect>(
        add(WebGenericStyleFieldDefinitionImageSelect::Create(style.get()), "image"));
    image.FilterName = "*.png";
    image.FilterCategory = "Photos";
    auto& url = As<WebGenericStyleFieldDefinitionUrlSelect>(
        add(WebGenericStyleFieldDefinitionUrlSelect::Create(style.get()), "url"));
    url.CanSelectPages = url.CanSelectFileAssets = url.CanEnterLinkTarget = true;
    url.FilterName = "pdf";
    url.FilterCategory = "Docs";
    auto& info = As<WebGenericStyleFieldDefinitionInfoText>(
        add(WebGenericStyleFieldDefinitionInfoText::Create(style.get()), "info"));
    info.Text = "Read <this>";
    info.Height = 2;
    auto& line =
        As<WebGenericStyleFieldDefinitionLine>(add(WebGenericStyleFieldDefinitionLine::Create(style.get()), "line"));
    line.ShowLine = true;
    line.Height = 0.5;
    auto custom = add(WebGenericStyleFieldDefinitionCustom::Create(style.get()), "custom");
    // Only SubType is set here. Storing writes SubTypeString from it, which the check after
    // reloading shows.
    custom->SubType = FieldDef::SubTypeCustomWebArticleOverview;
    style->Store("Everything");

    // The loaded fields come back in stored order, so index 10 is the custom field added last, 5
    // the list, 6 the image select and 7 the url select.
    const auto loaded = Reload("Everything");
    ASSERT_EQ(loaded->GetFieldCount(), style->GetFieldCount());
    EXPECT_EQ(loaded->GetField(10)->SubTypeString, "custom-webarticle-overview") << "written from the subtype";
    // Copies the derived subtype text into the original, so the Dump comparison below does not
    // fail on that one field.
    custom->SubTypeString = loaded->GetField(10)->SubTypeString;
    for (long i = 0; i < loaded->GetFieldCount(); ++i) {
        SCOPED_TRACE(style->GetField(i)->Name.GetString());
        // Storing the style drew an ID for every definition, so none is left at 0.
        EXPECT_NE(style->GetField(i)->ID, 0);
        EXPECT_EQ(loaded->GetField(i)->Dump(0), style->GetField(i)->Dump(0));
        // Dump compares every value, the type's own ones included, and typeid shows each field
        // came back as its own class rather than a base.
        EXPECT_EQ(typeid(*loaded->GetField(i)), typeid(*style->GetField(i)));
    }
    EXPECT_NE(loaded->GetField(6)->Dump(0).Find("FilterCategory = Photos"), -1) << "a dump shows the type's own fields";
    EXPECT_EQ(As<WebGenericStyleFieldDefinitionList>(loaded->GetFieldAP(5)).Values, list.Values);
    const auto& loadedUrl = As<WebGenericStyleFieldDefinitionUrlSelect>(loaded->GetFieldAP(7));
    EXPECT_TRUE(loadedUrl.CanSelectPages && loadedUrl.CanSelectFileAssets && loadedUrl.CanEnterLinkTarget);
    // Only the three options set to true come back true. The other three keep their false default
    // through the round trip.
    EXPECT_FALSE(loadedUrl.CanSelectPageItems || loadedUrl.CanSelectLinkAssets || loadedUrl.CanSelectGenericUrl);
    // A second write from the loaded definitions gives the same XML text, so loading keeps
    // everything that storing writes.
    EXPECT_EQ(loaded->get_FieldDefsXml(), style->get_FieldDefsXml()) << "a second store writes the same document";
}

// The style XML has a fixed layout. Common attributes come first (id, name, type, position,
// required, width), then the type's own attributes. The five text children come first, then a
// type's extra children such as values or text.
TEST_F(FieldDefinitionTest, AttributesAndChildrenAreWrittenInTheirOrder) {
    const auto style = StyleOf("<style type='text-singleline' name='a'/><style type='list' name='b'/>"
                               "<style type='url-select' name='c'/><style type='line' name='d'/>"
                               "<style type='infotext' name='e'/>");
    const IXMLDOMDocumentPtr document = Parse(style->get_FieldDefsXml());
    const std::vector<CString> base = {"id", "name", "type", "position", "required", "width"};
    const std::vector<CString> texts = {"label", "defaultvalue", "validation", "validationflags", "helptext"};
    // Copies the common list and appends one type's extras, giving the expected list for that
    // type.
    const auto with = [](std::vector<CString> list, std::initializer_list<CString> more) {
        list.insert(list.end(), more);
        return list;
    };
    const IXMLDOMNodeListPtr nodes = document.SelectNodes("/styles/style");
    ASSERT_EQ(nodes.GetLength(), 5);
    EXPECT_EQ(AttributeNames(nodes[0]), base);
    EXPECT_EQ(ChildNames(nodes[0]), texts);
    EXPECT_EQ(AttributeNames(nodes[1]), with(base, {"canedit", "height"}));
    EXPECT_EQ(ChildNames(nodes[1]), with(texts, {"values"}));
    EXPECT_EQ(AttributeNames(nodes[2]),
              with(base, {"canselectpages", "canselectpageitems", "canselectfileassets", "canselectlinkassets",
                          "canselectgenericurl", "canenterlinktarget", "filtername", "filtercategory"}));
    EXPECT_EQ(AttributeNames(nodes[3]), with(base, {"height", "showline"}));
    EXPECT_EQ(ChildNames(nodes[4]), with(texts, {"text"}));
    EXPECT_EQ(nodes[0].GetAttributeText("type"), "text-singleline");
    // Booleans are written as the words true and false.
    EXPECT_EQ(nodes[0].GetAttributeText("required"), "false");
}

// A fragment with almost nothing set shows the defaults. The label falls back to the name, ID and
// width stay 0, and heights differ per type: 4 for multi-line, 10 for list and 1 for info text.
TEST_F(FieldDefinitionTest, AbsentValuesKeepTheirDefaults) {
    const auto style = StyleOf("<style type='text-multiline' name='Body'/><style type='list' name='List'/>"
                               "<style type='infotext' name='Info'/><style type='line' name='Line' required='-1'/>");
    const FieldDef& body = *style->GetField(0);
    EXPECT_EQ(body.Label, "Body") << "the name stands in for a missing label";
    EXPECT_EQ(body.ID, 0);
    EXPECT_EQ(body.Width, 0.0);
    EXPECT_EQ(body.SubType, FieldDef::SubTypeNormal);
    EXPECT_EQ(As<WebGenericStyleFieldDefinitionMultiLine>(style->GetFieldAP(0)).Height, 4.0);
    EXPECT_EQ(As<WebGenericStyleFieldDefinitionList>(style->GetFieldAP(1)).Height, 10.0);
    EXPECT_FALSE(As<WebGenericStyleFieldDefinitionList>(style->GetFieldAP(1)).CanEdit);
    EXPECT_EQ(As<WebGenericStyleFieldDefinitionInfoText>(style->GetFieldAP(2)).Height, 1.0);
    // Required given as -1 is read as true, so numbers are accepted as booleans as well as words.
    EXPECT_TRUE(style->GetField(3)->Required) << "numeric booleans: non-zero is true";
}

// A required field without its own help text gets a standard sentence built from its label, e.g.
// label Price gives "Please enter a value in the field 'Price'.". It is rebuilt on loading and
// written as an empty helptext, while an own help text is kept and written. An optional field gets
// none.
TEST_F(FieldDefinitionTest, TheStandardHelpTextIsRebuiltNotStored) {
    const auto style =
        StyleOf("<style type='text-singleline' name='price' required='true'><label>Price</label></style>"
                "<style type='text-singleline' name='own' required='TRUE'><helptext>Mine</helptext></style>"
                "<style type='text-singleline' name='optional'/>");
    EXPECT_EQ(style->GetField(0)->HelpText, "Please enter a value in the field 'Price'.");
    EXPECT_EQ(style->GetField(1)->HelpText, "Mine");
    EXPECT_EQ(style->GetField(2)->HelpText, "");

    const IXMLDOMDocumentPtr stored = Parse(style->get_FieldDefsXml());
    EXPECT_EQ(stored.SelectSingleNode("/styles/style[@name='price']/helptext").GetText(), "");
    EXPECT_EQ(stored.SelectSingleNode("/styles/style[@name='own']/helptext").GetText(), "Mine");
}

// Two Stores still list the definition once and leave ID 0. The first style store draws a nonzero
// ID, later stores keep it, and the 42 read from XML is never replaced.
TEST_F(FieldDefinitionTest, ANewDefinitionDrawsOneIDAtItsFirstStore) {
    auto style = StyleOf("<style type='text-singleline' name='old' id='42'/>");
    const auto added = WebGenericStyleFieldDefinitionDateTime::Create(style.get());
    added->Name = "new";
    added->Store();
    added->Store();
    EXPECT_EQ(style->GetFieldCount(), 2) << "listed once";
    EXPECT_EQ(added->ID, 0);

    style->Store("News");
    const long id = added->ID;
    EXPECT_NE(id, 0);
    style->Store("News");
    EXPECT_EQ(added->ID, id);
    EXPECT_EQ(style->GetField(0)->ID, 42);
    EXPECT_EQ(Reload("News")->GetFieldByID(id)->Name, "new");
}

// Deleting a definition with ID 0 matches it by object, so removing second leaves new1 in place. A
// definition with an ID is matched by that ID.
TEST_F(FieldDefinitionTest, DeleteTakesTheDefinitionOutOfTheList) {
    auto style =
        StyleOf("<style type='text-singleline' name='a' id='1'/><style type='text-singleline' name='b' id='2'/>");
    const auto first = WebGenericStyleFieldDefinitionSingleLine::Create(style.get());
    const auto second = WebGenericStyleFieldDefinitionSingleLine::Create(style.get());
    first->Name = "new1";
    second->Name = "new2";
    first->Store();
    second->Store();

    second->Delete();
    EXPECT_EQ(Names(*style), (std::vector<CString>{"a", "b", "new1"})) << "new definitions are told apart";
    // Creating from an existing definition copies it, ID 2 included, so deleting the copy removes
    // b. A second delete of the same copy finds nothing and the count stays 2.
    const auto copy = WebGenericStyleFieldDefinitionSingleLine::Create(
        As<WebGenericStyleFieldDefinitionSingleLine>(style->GetFieldAP(1)));
    EXPECT_EQ(copy->ID, 2);
    copy->Delete();
    EXPECT_EQ(Names(*style), (std::vector<CString>{"a", "new1"})) << "a copy stands for its ID";
    copy->Delete();
    EXPECT_EQ(style->GetFieldCount(), 2);
}

// ---- Subtypes and forms ----

TEST_F(FieldDefinitionTest, AFormListOffersTheFormsAndNamesTheChosenOne) {
    // Stores two forms, so the form list has project forms to offer.
    for (const char* name : {"Order", "Contact"}) {
        boost::shared_ptr<WebFormAsset> form(new WebFormAsset(&web));
        form->put_Name(name);
        form->put_ObjectID(CString(name) + "_form");
        form->Store();
    }
    const auto style = StyleOf("<style type='list' name='form' subtype='list-formasset'>"
                               "<values><value>Stale</value></values></style>");
    const auto& list = As<WebGenericStyleFieldDefinitionList>(style->GetFieldAP(0));
    EXPECT_EQ(list.SubType, FieldDef::SubTypeListFormAsset);
    // The stored values are not kept: Stale is replaced by the names of the project's forms, given
    // here in the order Contact, Order and not in the order they were stored.
    EXPECT_EQ(list.Values, (std::vector<CString>{"Contact", "Order"}));
    EXPECT_EQ(list.GetTypeAndSubtypeAsString(), "Form selection");
    // A form reference is matched by object ID and shown with the form's name. An empty value
    // gives an empty text.
    EXPECT_EQ(list.FormatString(_variant_t("oid://form/Contact_form")), "This article contains the form 'Contact'.");
    EXPECT_EQ(list.FormatString(_variant_t("")), "") << "no form chosen";

    // The subtype is kept, or the field would come back as a plain list.
    style->Store("Forms");
    EXPECT_EQ(Reload("Forms")->GetField(0)->SubType, FieldDef::SubTypeListFormAsset);
}

// ---- Display ----

TEST_F(FieldDefinitionTest, FormatStringPerType) {
    auto page = MakePage(MakeFolder("site").get(), "Home");
    const auto style = StyleOf("<style type='text-singleline' name='t'/><style type='datetime' name='d'/>"
                               "<style type='list' name='l'/><style type='image-select' name='i'/>"
                               "<style type='url-select' name='u'/><style type='line' name='n'/>");
    struct Case {
        long field;
        _variant_t value;
        const char* expected;
    };
    // Single-line text and list values pass through unescaped. Datetime accepts text with or
    // without a time as well as date values, gives empty text for empty or missing values and
    // "Invalid DateTime" for text it cannot read. Both selects show a page reference as Page
    // 'name', and the url select leaves a plain url unchanged.
    const std::vector<Case> cases = {
        {0, _variant_t("<b>as is</b>"), "<b>as is</b>"},
        {0, _variant_t(12L), "12"},
        {1, _variant_t("2004-05-01 10:00:00"), "2004-05-01 10:00:00"},
        {1, _variant_t("2004-05-01"), "2004-05-01"},
        {1, _variant_t(COleDateTime(2004, 5, 1, 18, 30, 0)), "2004-05-01 18:30:00"},
        {1, _variant_t(), ""},
        {1, _variant_t(""), ""},
        {1, _variant_t("next tuesday"), "Invalid DateTime"},
        {2, _variant_t("oid://form/x"), "oid://form/x"},
        {3, _variant_t("oid://page/" + page->ObjectID), "Page 'Home'"},
        {4, _variant_t("oid://page/" + page->ObjectID), "Page 'Home'"},
        {4, _variant_t("http://example.org/"), "http://example.org/"},
        {5, _variant_t("x"), "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(style->GetField(c.field)->FormatString(c.value), c.expected);
    }
}

// The style keeps its fields in position order, not XML order. So c (position -3) is field 0 and b
// (position 5) is field 1, and earlier and later are fetched by those indexes.
TEST_F(FieldDefinitionTest, ListColumnsIconAndOrder) {
    const auto style = StyleOf("<style type='text-multiline-br' name='b' position='5'/>"
                               "<style type='custom' name='c' position='-3' subtype='custom-webarticle-overview'/>");
    FieldDef& later = *style->GetField(1);
    FieldDef& earlier = *style->GetField(0);
    EXPECT_EQ(later.GetColumnDisplayText(0), _variant_t("b"));
    EXPECT_EQ(later.GetColumnDisplayText(1), _variant_t("Textbox multiline (with breaks)"));
    EXPECT_TRUE(later.GetColumnDisplayText(2).IsEmpty());
    // For a custom field the type column adds the subtype text in parentheses. Column 2 is empty
    // for these fields.
    EXPECT_EQ(earlier.GetColumnDisplayText(1), _variant_t("Userdefined (custom-webarticle-overview)"));
    EXPECT_EQ(later.GetDisplayIcon(), IDI_FIELD_DEFINITION);
    EXPECT_GT(later.CompareColumn(&earlier, 0), 0);
    // Position decides the order for every column, so c sorts before b even though column 3 shows
    // nothing.
    EXPECT_LT(earlier.CompareColumn(&later, 3), 0) << "every column sorts by position";
    EXPECT_EQ(earlier.CompareColumn(&earlier, 1), 0);
}

TEST_F(FieldDefinitionTest, ValidationNeedsAName) {
    // Create accepts a null style. Validate(-1) reaches the check on the name and throws
    // ValidationException with IDS_FIELD_NAME_MISSING, while Validate(1) skips it. IsValid follows
    // the name.
    const auto definition = WebGenericStyleFieldDefinitionSingleLine::Create(nullptr);
    try {
        definition->Validate(-1);
        FAIL();
    } catch (const ValidationException& e) {
        EXPECT_EQ(e.GetMessageId(), IDS_FIELD_NAME_MISSING);
    }
    EXPECT_NO_THROW(definition->Validate(1)) << "only column 0 is checked";
    EXPECT_FALSE(definition->IsValid());
    definition->Name = "x";
    EXPECT_TRUE(definition->IsValid());
}

// Reset brings the values back to a new list's defaults: ID and position 0, no name, no values,
// CanEdit false and height 10. It keeps the field type, the subtype text and the owning style.
TEST_F(FieldDefinitionTest, ResetKeepsTypeSubtypeAndStyle) {
    const auto style = StyleOf("<style type='list' name='l' id='3' position='2' subtype='normal' canedit='true'>"
                               "<values><value>a</value></values></style>");
    auto& list = As<WebGenericStyleFieldDefinitionList>(style->GetFieldAP(0));
    list.Reset();
    EXPECT_EQ(list.ID, 0);
    EXPECT_EQ(list.Name, "");
    EXPECT_EQ(list.Position, 0);
    EXPECT_TRUE(list.Values.empty());
    EXPECT_FALSE(list.CanEdit);
    EXPECT_EQ(list.Height, 10.0);
    EXPECT_EQ(list.get_FieldType(), FieldDef::FieldTypeList);
    EXPECT_EQ(list.SubTypeString, "normal");
    EXPECT_EQ(list.Style, style.get());
}

} // namespace
} // namespace WebTest

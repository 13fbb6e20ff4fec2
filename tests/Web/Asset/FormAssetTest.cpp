// Forms and their elements on a real project database: the elements XML in both
// columns, order by position, validation per page, copies, and the single transaction.
#include "Web/Asset/AssetFixture.h"

#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DatabaseException.h"
#include "Resources/ResourceIds.h"

using namespace AssetTest;
namespace Res = KtCommonWebTemplate::Resources;
namespace Sql = Kavo::Data::Sql;

namespace {

class FormAsset : public AssetFixture {
protected:
    // Store appends the element to the form's list because its ID is still 0, as
    // ElementsListOperations shows, so the ID is set only after the append.
    static WebFormAssetElement::Ptr AddElement(WebFormAsset& form, long id, const CString& name, long position,
                                               long type = WebFormAssetElement::FieldTypeTextbox) {
        auto element = WebFormAssetElement::Create(&form);
        element->put_Name(name);
        element->put_Position(position);
        element->put_FieldType(type);
        element->Store(); // appended while its ID is 0
        element->put_ID(id);
        return element;
    }
    // Names come back in the form's current list order, which after loading is the position order.
    static std::vector<CString> Names(const WebFormAsset& form) {
        std::vector<CString> names;
        for (const auto& element : form.get_Elements()) names.push_back(element->get_Name());
        return names;
    }
};

TEST_F(FormAsset, ElementsRoundTripInBothColumnsSortedByPosition) {
    auto form = Make<WebFormAsset>("Contact");
    EXPECT_TRUE(form->get_Elements().empty());
    // The positions are Mail 3, Topic 1, Text 2 and Also2 2. The loaded order Topic, Text, Also2,
    // Mail shows that elements are sorted by position, and because Text stays ahead of Also2, ties
    // are not broken by name.
    auto mail = AddElement(*form, 7, "Mail", 3);
    mail->put_IsRequired(true);
    mail->put_DefaultValue("you@example.org");
    // Quotes, an ampersand and angle brackets here, and "]]>" in a list value below, must survive
    // the XML round trip unchanged.
    mail->put_Attributes("class=\"a&b\" <x>");
    AddElement(*form, 8, "Topic", 1, WebFormAssetElement::FieldTypeList)->put_Values({"Sales", "Support ]]> 2"});
    AddElement(*form, 9, "Text", 2)->put_IsMultiline(true);
    AddElement(*form, 10, "Also2", 2);
    form->Store();

    const CString settings = ReadColumn(form->get_ID(), "Settings");
    auto rows = Db().Execute(Sql::Format("SELECT FieldValues FROM Form WHERE ID=%d", form->get_ID()));
    // The same elements XML is written to the Asset row's Settings column and to the Form row's
    // FieldValues column.
    EXPECT_EQ(settings, rows.GetText("FieldValues"));
    EXPECT_NE(-1, settings.Find("encoding=\"UTF-8\"")) << settings;
    // Width 50 and height 0 are written for Mail even though neither was set.
    EXPECT_NE(-1, settings.Find("<field id=\"7\" name=\"Mail\" type=\"0\" position=\"3\" width=\"50\" height=\"0\" "
                                "multiline=\"false\" required=\"true\">"))
        << settings;

    auto loaded = Assets().GetFormAssetByID(form->get_ID());
    EXPECT_EQ((std::vector<CString>{"Topic", "Text", "Also2", "Mail"}), Names(*loaded));
    const auto& topic = loaded->get_Elements().front();
    // Loaded elements point back to the loaded form, not to the form that was stored.
    EXPECT_EQ(loaded.get(), topic->GetForm());
    EXPECT_EQ((std::vector<CString>{"Sales", "Support ]]> 2"}), topic->get_Values());
    EXPECT_EQ(WebFormAssetElement::FieldTypeList, topic->get_FieldType());
    const auto loadedMail = loaded->GetElementByID(7);
    EXPECT_TRUE(loadedMail->get_IsRequired());
    EXPECT_FALSE(loadedMail->get_IsMultiline());
    EXPECT_EQ("you@example.org", loadedMail->get_DefaultValue());
    EXPECT_EQ("class=\"a&b\" <x>", loadedMail->get_Attributes());
    EXPECT_TRUE(loaded->GetElementByID(9)->get_IsMultiline());
    // Dump reports the element count, here 4.
    EXPECT_NE(-1, loaded->Dump(0).Find("Elements.size() = 4"));

    // The form row's elements win over those of the asset row.
    Db().Execute(Sql::Format("UPDATE Form SET FieldValues='<fields><field id=\"1\" name=\"Only\"/></fields>' WHERE ID=%d",
                             form->get_ID()));
    // Only FieldValues was overwritten, and the reloaded form shows its single element, so the
    // Form row is read in preference to Settings.
    EXPECT_EQ((std::vector<CString>{"Only"}), Names(*Assets().GetFormAssetByID(form->get_ID())));
    // A field without attributes keeps the defaults.
    const auto only = Assets().GetFormAssetByID(form->get_ID())->get_Elements().front();
    EXPECT_EQ(50, only->get_Width());
    // With no attributes, the width falls back to 50 and the field type to -1.
    EXPECT_EQ(-1, only->get_FieldType());
}

TEST_F(FormAsset, ElementsListOperations) {
    WebFormAsset form(&web);
    // Create binds the element to the form without adding it; only Store adds it.
    auto element = WebFormAssetElement::Create(&form);
    EXPECT_TRUE(form.get_Elements().empty()) << "made, not added";
    element->Store();
    element->Store();
    EXPECT_EQ(2u, form.get_Elements().size()) << "an element with ID 0 is new each time";
    // The two Store calls added two entries, and each Delete removes one of them, so the list ends
    // empty.
    element->Delete();
    element->Delete();
    EXPECT_TRUE(form.get_Elements().empty());

    AddElement(form, 5, "Name", 1);
    // An unknown ID yields an empty element that is still bound to the form, not a null pointer,
    // and it is not added to the list.
    auto unknown = form.GetElementByID(99);
    EXPECT_TRUE(unknown->IsEmpty());
    EXPECT_EQ(&form, unknown->GetForm());
    EXPECT_EQ(1u, form.get_Elements().size());

    struct Case {
        long type;
        const char* name;
    };
    // Types 0, 2, 5 and 6 have display names in column 1, while 7 and -1 show empty text.
    const Case cases[] = {{0, "Textbox"}, {2, "Radiobutton"}, {5, "Description"}, {6, "Separator"}, {7, ""}, {-1, ""}};
    for (const Case& c : cases) {
        unknown->put_FieldType(c.type);
        EXPECT_EQ(c.name, Kavo::Convert::ToString(unknown->GetColumnDisplayText(1))) << c.type;
    }
    auto later = WebFormAssetElement::Create(&form);
    later->put_Position(4);
    unknown->put_Position(1);
    // Column 0 compares by position, so position 1 sorts before position 4.
    EXPECT_LT(unknown->CompareColumn(later.get(), 0), 0);
}

TEST_F(FormAsset, CopiesOwnTheirElements) {
    WebFormAsset form(&web);
    AddElement(form, 1, "First", 1);
    // The copy constructor gives the copy its own elements bound to the copy, so renaming one of
    // them leaves the original's element unchanged.
    WebFormAsset copy(form);
    ASSERT_EQ(1u, copy.get_Elements().size());
    EXPECT_EQ(&copy, copy.get_Elements().front()->GetForm());
    copy.get_Elements().front()->put_Name("Changed");
    EXPECT_EQ("First", form.get_Elements().front()->get_Name());

    // An element created in the copy is found in the copy's registry.
    auto added = WebFormAssetElement::Create(&copy);
    added->Store();
    EXPECT_EQ(2u, copy.get_Elements().size());
    EXPECT_EQ(1u, form.get_Elements().size());

    // Assignment replaces the form's elements with copies bound to form, including the unnamed
    // element created in the copy.
    form = copy;
    EXPECT_EQ((std::vector<CString>{"Changed", ""}), Names(form));
    EXPECT_EQ(&form, form.get_Elements().back()->GetForm());
}

TEST_F(FormAsset, ValidationPerPage) {
    struct Case {
        const char* name;
        const char* email;
        int part;
        unsigned int expected; // 0 = valid
    };
    // Part chooses the page: 1 checks the mail address, then the success URL once an address is
    // given, without checking the name; -1 checks every page, starting with the name; and 7 checks
    // nothing from these fields.
    const Case cases[] = {
        {"Contact", "", 0, 0},
        {"Contact", "", 1, Res::IDS_FORM_EMAIL_MISSING},
        {"", "", -1, Res::IDS_FORM_NAME_MISSING},
        {"", "a@b.c", 1, Res::IDS_FORM_SUCCESSURL_MISSING},
        {"", "", 7, 0},
    };
    for (const Case& c : cases) {
        auto form = Make<WebFormAsset>(c.name);
        form->put_EMailAddress(c.email);
        try {
            form->Validate(c.part);
            EXPECT_EQ(0u, c.expected) << c.name << " part " << c.part;
        } catch (const ValidationException& e) {
            EXPECT_EQ(c.expected, e.GetMessageId()) << c.name << " part " << c.part;
        }
    }
    // The mail page in its order: success URL, error URL, script, grid template.
    auto form = Make<WebFormAsset>("Contact");
    form->put_EMailAddress("a@b.c");
    form->put_SuccessPageUrl("ok.html");
    form->put_ActionUrl("");
    // Returns the message ID of the first validation failure, or 0 when Validate throws nothing.
    const auto failure = [&] {
        try {
            form->Validate(-1);
        } catch (const ValidationException& e) {
            return e.GetMessageId();
        }
        return 0u;
    };
    // Each fix below moves the failure on to the next missing field, so Validate(-1) checks in a
    // fixed order and reports only the first failure.
    EXPECT_EQ(Res::IDS_FORM_ERRORURL_MISSING, failure());
    form->put_ErrorPageUrl("error.html");
    EXPECT_EQ(Res::IDS_FORM_ACTIONURL_MISSING, failure());
    form->put_ActionUrl("send.php");
    form->put_GridTemplateName("");
    EXPECT_EQ(Res::IDS_FORM_GRIDTEMPLATE_MISSING, failure());
    form->put_GridTemplateName("Standard");
    EXPECT_EQ(0u, failure());
}

TEST_F(FormAsset, AFailedStoreLeavesNeitherRow) {
    auto form = Make<WebFormAsset>("Contact");
    AddElement(*form, 1, "Mail", 1);
    // An address of 5000 characters makes the database write fail.
    form->put_EMailAddress(CString(std::string(5000, 'm')));
    EXPECT_THROW(form->Store(), Kavo::Data::DatabaseException);
    // After the failure the asset reports itself empty, and neither an Asset row nor a Form row
    // remains, so both writes are undone together.
    EXPECT_TRUE(form->IsEmpty());
    EXPECT_EQ(0, CountRows("SELECT COUNT(*) FROM Asset"));
    EXPECT_EQ(0, CountRows("SELECT COUNT(*) FROM Form"));
}

} // namespace

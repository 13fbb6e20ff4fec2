/*
 * Checks how loading a template project reads, derives and writes its settings document, an XML
 * text kept in one row of the project's database. The ID is derived from the folder's name and
 * replaces a stored ID that does not read as a number. The three folders come from the folder
 * loaded, not from the stored document, and the document is rewritten only when a value had to
 * change. Loading needs a usable template database, found in any letter case of its file name. A
 * missing database or a malformed document raises an exception and leaves the project unloaded.
 */
#include "Template/TemplateDatabase.h"
#include "Template/TemplateFixture.h"

#include "Common/TemplateProjectException.h"
#include "Kavo/Xml/XmlException.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectSettings.h"

#include <gtest/gtest.h>

namespace {

using Common::Template::TemplateProject;
using Common::Template::TemplateProjectNotFoundException;
using Common::Template::TemplateProjectSettings;
using TemplateTest::GetSettingsRow;
using TemplateTest::PutSettingsRow;
using TemplateTest::TemplateFolders;

// The row name under which the settings XML is read and written by GetSettingsRow and
// PutSettingsRow.
constexpr const char* SettingsRow = TemplateProjectSettings::SettingsXmlParamName;

// ID of the folder name "Blue": the character codes of the SHA-256 hex digest of
// "Blue", each times its position plus one, summed.
constexpr long BlueID = 148378;

TEST(TemplateProjectSettingsTest, NewProjectGetsDerivedIdAndWritesSettingsDocument) {
    TemplateFolders folders;
    TemplateProject project(nullptr, nullptr);
    project.Load(folders.folder.c_str());

    const TemplateProjectSettings& settings = project.GetSettings();
    EXPECT_EQ(settings.get_ID(), BlueID);
    EXPECT_TRUE(settings.NeedStore); // no document yet: written during the load
    EXPECT_EQ(settings.BaseFolder.GetPath(), CString(folders.folder));
    EXPECT_EQ(settings.MediaFolder.GetPath(), CString(folders.folder + "/_media"));
    EXPECT_EQ(settings.TemplatesFolder.GetPath(), CString(folders.folder + "/templates"));
    EXPECT_EQ(settings.get_Title(), "Blue");

    // The stored document must declare UTF-8; either quote style is accepted.
    const CString xml = GetSettingsRow(folders.folder, SettingsRow);
    EXPECT_TRUE(xml.Find("encoding='UTF-8'") >= 0 || xml.Find("encoding=\"UTF-8\"") >= 0) << xml;
    const auto document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
    const auto general = document.SelectSingleNode("settings/general");
    ASSERT_TRUE(general);
    const std::vector<CString> expected{"ID", "description", "baseFolder", "mediaFolder", "templatesFolder"};
    // The general element carries exactly these attributes, in this order.
    EXPECT_EQ(general.GetAttributeNames(), expected);
    EXPECT_EQ(general.GetAttributeText("ID"), "148378");
    EXPECT_EQ(general.GetAttributeText("templatesFolder"), CString(folders.folder + "/templates"));
}

TEST(TemplateProjectSettingsTest, SameFolderKeepsIdAndDocumentIsNotRewritten) {
    TemplateFolders folders;
    TemplateProject project(nullptr, nullptr);
    project.Load(folders.folder.c_str());
    // The same project object is loaded again below, after the stored row has been edited.
    project.Close();
    // A description set by another program survives a reload: nothing is written.
    const CString stored = GetSettingsRow(folders.folder, SettingsRow);
    CString edited = stored;
    edited.Replace("description=\"\"", "description=\"Calm blue\"");
    // Makes sure the edit took: the stored text must contain the empty description for Replace to
    // change it.
    ASSERT_NE(edited, stored);
    PutSettingsRow(folders.folder, SettingsRow, edited);

    project.Load(folders.folder.c_str());
    EXPECT_EQ(project.get_ID(), BlueID);
    EXPECT_FALSE(project.GetSettings().NeedStore);
    EXPECT_EQ(project.GetSettings().Description, "Calm blue");
    // The row is unchanged, so the reload wrote nothing.
    EXPECT_EQ(GetSettingsRow(folders.folder, SettingsRow), edited);

    // Another folder of the same name: the same ID.
    const std::string twin = folders.Add("Other/Blue");
    TemplateProject other(nullptr, nullptr);
    other.Load(twin.c_str());
    // Only the last folder name counts, not the path above it.
    EXPECT_EQ(other.get_ID(), BlueID);
}

TEST(TemplateProjectSettingsTest, RenamedFolderGetsNewIdAndRewritesSettingsOnce) {
    TemplateFolders folders;
    {
        // Scoped so that this project is destroyed before its folder is renamed.
        TemplateProject project(nullptr, nullptr);
        project.Load(folders.folder.c_str());
    }
    const std::string renamed = folders.temp("Designs/Red");
    std::filesystem::rename(folders.folder, renamed);

    TemplateProject project(nullptr, nullptr);
    project.Load(renamed.c_str());
    // The new folder name derives a new ID, different from BlueID, and NeedStore shows the
    // document had to be rewritten.
    EXPECT_EQ(project.get_ID(), 131675);
    EXPECT_TRUE(project.GetSettings().NeedStore);
    // The rewritten document carries both the new ID and the renamed folder's templates path.
    const CString rewritten = GetSettingsRow(renamed, SettingsRow);
    EXPECT_GE(rewritten.Find("131675"), 0) << rewritten;
    EXPECT_GE(rewritten.Find(CString(renamed + "/templates")), 0) << rewritten;

    // Loading again finds a document that already matches, so nothing needs storing.
    project.Load(renamed.c_str());
    EXPECT_EQ(project.get_ID(), 131675);
    EXPECT_FALSE(project.GetSettings().NeedStore);
}

// The stored folders point elsewhere, yet the loaded folder wins. The stored description is taken,
// and NeedStore stays false although the stored folders differ.
TEST(TemplateProjectSettingsTest, FoldersOfTheStoredDocumentDoNotOverrideTheLoadedFolder) {
    TemplateFolders folders;
    PutSettingsRow(folders.folder, SettingsRow,
                   "<?xml version='1.0' encoding='UTF-8'?><settings><general ID=\"148378\" description=\"Copied\" "
                   "baseFolder=\"/elsewhere/Blue\" mediaFolder=\"/elsewhere/m\" templatesFolder=\"/elsewhere/t\"/>"
                   "</settings>");
    TemplateProject project(nullptr, nullptr);
    project.Load(folders.folder.c_str());
    const TemplateProjectSettings& settings = project.GetSettings();
    EXPECT_EQ(settings.BaseFolder.GetPath(), CString(folders.folder));
    EXPECT_EQ(settings.MediaFolder.GetPath(), CString(folders.folder + "/_media"));
    EXPECT_EQ(settings.TemplatesFolder.GetPath(), CString(folders.folder + "/templates"));
    EXPECT_EQ(settings.Description, "Copied");
    EXPECT_FALSE(settings.NeedStore);
}

TEST(TemplateProjectSettingsTest, UnreadableIdIsReplacedByTheDerivedOne) {
    TemplateFolders folders;
    // The ID text has letters after its digits, so it does not read as a whole number. The derived
    // ID is used instead and written back into the document.
    PutSettingsRow(folders.folder, SettingsRow, "<settings><general ID=\"12abc\" description=\"d\"/></settings>");
    TemplateProject project(nullptr, nullptr);
    project.Load(folders.folder.c_str());
    EXPECT_EQ(project.get_ID(), BlueID);
    EXPECT_GE(GetSettingsRow(folders.folder, SettingsRow).Find("148378"), 0);
}

TEST(TemplateProjectSettingsTest, TitleKeepsExtensionAndCalculatedTitleDropsIt) {
    // With or without a trailing slash, the calculated title drops the extension.
    EXPECT_EQ(TemplateProjectSettings::CalculateTemplateTitle("/designs/Blue.Design"), "Blue");
    EXPECT_EQ(TemplateProjectSettings::CalculateTemplateTitle("/designs/Blue.Design/"), "Blue");

    TemplateProjectSettings settings(nullptr);
    settings.SetupFolders("/designs/Blue.Design/");
    EXPECT_EQ(settings.get_Title(), ""); // ID 0: no title yet
    settings.ID = 5;
    // Once an ID is set, get_Title gives the folder name with its extension kept.
    EXPECT_EQ(settings.get_Title(), "Blue.Design");
    // The ID comes from the name without its extension.
    TemplateProjectSettings plain(nullptr);
    plain.SetupFolders("/x/Blue");
    // Blue.Design and Blue derive the same ID, since the extension is dropped first.
    EXPECT_EQ(settings.CalculateDerivedID(), plain.CalculateDerivedID());
    EXPECT_EQ(plain.CalculateDerivedID(), BlueID);
}

TEST(TemplateProjectSettingsTest, DatabaseFoundInAnyLetterCase) {
    TemplateFolders folders;
    // Only TEMPLATE.MDB remains. Loading must succeed with it and must not create a Template.mdb
    // beside it.
    std::filesystem::rename(folders.folder + "/Template.mdb", folders.folder + "/TEMPLATE.MDB");
    TemplateProject project(nullptr, nullptr);
    project.Load(folders.folder.c_str());
    EXPECT_EQ(project.get_ID(), BlueID);
    EXPECT_FALSE(std::filesystem::exists(folders.folder + "/Template.mdb"));
}

TEST(TemplateProjectSettingsTest, FolderWithoutUsableDatabaseRaisesNotFoundNamingTheFile) {
    TempFolder temp;
    const std::string empty = temp.MakeDir("Empty");
    const std::string garbage = temp.MakeDir("Garbage");
    temp.Write("Garbage/Template.mdb", "this is not a database");

    // One folder has no database, and the other has a file of that name that is not a database.
    // Both must fail with the file named, leaving the project and its settings unloaded and the
    // base folder empty.
    for (const std::string& folder : {empty, garbage}) {
        SCOPED_TRACE(folder);
        TemplateProject project(nullptr, nullptr);
        try {
            project.Load(folder.c_str());
            FAIL() << "loaded";
        } catch (const TemplateProjectNotFoundException& e) {
            EXPECT_GE(CString(e.GetMessage()).Find("Template.mdb"), 0) << e.GetMessage();
        }
        EXPECT_FALSE(project.get_IsLoaded());
        EXPECT_FALSE(project.GetSettings().IsLoaded);
        EXPECT_TRUE(project.GetSettings().BaseFolder.IsEmpty());
    }
    // Opening must not have made an empty database in its place.
    EXPECT_FALSE(std::filesystem::exists(empty + "/Template.mdb"));
}

TEST(TemplateProjectSettingsTest, MalformedSettingsDocumentRaisesXmlException) {
    TemplateFolders folders;
    // The document breaks off inside an attribute. Load must let the XML error out and leave the
    // project unloaded.
    PutSettingsRow(folders.folder, SettingsRow, "<settings><general ID=");
    TemplateProject project(nullptr, nullptr);
    EXPECT_THROW(project.Load(folders.folder.c_str()), Kavo::Xml::XmlException);
    EXPECT_FALSE(project.get_IsLoaded());
}

TEST(TemplateProjectSettingsTest, DynamicParametersRoundTrip) {
    TemplateFolders folders;
    TemplateProject project(nullptr, nullptr);
    project.Load(folders.folder.c_str());
    TemplateProjectSettings& settings = project.GetSettings();
    // An unset parameter returns the given default. The quotes in name and value check that both
    // are stored intact.
    EXPECT_EQ(settings.GetDynParam("O'Brien", _variant_t("none")).GetString(), "none");
    settings.SetDynParam("O'Brien", _variant_t("it's"));
    EXPECT_EQ(settings.GetDynParam("O'Brien", _variant_t()).GetString(), "it's");
}

} // namespace

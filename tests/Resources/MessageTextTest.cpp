// Kavo/Exception.h first: MessageRaising.h relies on it being included.
#include "Kavo/Exception.h"

#include "Common/MessageRaising.h"
#include "Framework/ResourceModule.h"
#include "Kavo/Core/String.h"
#include "Resources/Module.h"
#include "Resources/ResourceIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KtCommonWebTemplate::Resources;

namespace {

// Calls the FormatString overload that matches the argument count. Any count above one passes only
// the first two arguments, so callers keep to two or fewer.
CString FormatWith(unsigned int id, const std::vector<CString>& args) {
    switch (args.size()) {
    case 0: return String::FormatString(id);
    case 1: return String::FormatString(id, args[0]);
    default: return String::FormatString(id, args[0], args[1]);
    }
}

// A message id, the texts that fill its placeholders in order, and the exact expected output.
struct MessageCase {
    unsigned int id;
    std::vector<CString> args;
    const char* expected;
};

TEST(MessageTextTest, FormatsMessagesByIdExactly) {
    // Exact texts pin the string table. Arguments are inserted as given, including paths with
    // spaces or backslashes and a dump that ends in a newline.
    const MessageCase cases[] = {
        {6219, {}, "No"},
        {6220, {}, "Yes"},
        {6221, {"1,5"}, "1,5 kB"},
        {6230, {"custom-webarticle-overview"}, "Userdefined (custom-webarticle-overview)"},
        {6238, {"/tmp/a b.txt"}, "The status of the file '/tmp/a b.txt' cannot be retrieved."},
        {6243, {"Price"}, "Please enter a value in the field 'Price'."},
        {6245, {"http://"}, "Cannot auto-calculate the protocol. The standard protocol http:// will be used."},
        {6247, {"News", "Home"}, "Article 'News' (Page 'Home')"},
        {6252, {"Logo", "Images"}, "Image 'Logo' (Category 'Images')"},
        {6254, {"Home", "Blue"}, "Page 'Home' (Template 'Blue')"},
        {6263, {}, "URL"},
        {6268, {"/t/templates/default.*"}, "Template file not found: /t/templates/default.*."},
        {6272, {"C:\\Sites\\x"}, "The specified path 'C:\\Sites\\x' is no valid webproject."},
        {6276, {"Basic"},
         "The articlestyle cannot be renamed to 'Basic', because an articlestyle with this name already exists."},
        {6277, {}, "The object-ID is already in use. Please specify another object-ID."},
        {6288, {}, "Das Feld muß einen Namen haben."},
        {6289, {}, "Der Gültigkeitsbeginn muß vor dem Gültigkeitsende liegen."},
        {6291, {}, "Die Objekt-ID wird bereits verwendet. Geben Sie eine andere Objekt-ID an."},
        {6292, {"ID = 4\n"}, "Unknown pageitem type. Dump: ID = 4\n"},
        {6294, {}, "Es ist keine Benutzer angegeben."},
        {6295, {"Line"}, "Unbekannter Webstyle-Elemententyp: Line"},
        {6297, {}, "Der Benutzer muß mindestens in einer Rolle Mitglied sein."},
        {6301, {}, "Cannot detect the relative path, because the nesting level is too deep."},
        {6311, {"Blue"}, "Blue (inactive)"},
        {6414, {"/media/files/x"}, "(Folder '/media/files/x' not found)"},
        {6415, {}, "yes"},
        {6416, {}, "You cannot delete this image, because the image is marked as 'not deletable'."},
    };
    for (const MessageCase& c : cases) EXPECT_EQ(FormatWith(c.id, c.args), c.expected) << "message " << c.id;
}

TEST(MessageTextTest, ArgumentsAreNotReinterpretedAsFormats) {
    // The % in the argument is copied literally, so 100%s appears unchanged between the quotes.
    EXPECT_EQ(String::FormatString(IDS_LINK_PAGE, CString("100%s")), "Page '100%s'");
}

// Every text must format with as many texts as it has placeholders; a stray "%"
// would only show when the message is raised.
TEST(MessageTextTest, EveryTextFormatsWithItsPlaceholders) {
    const Framework::ResourceModule& table = KtCommonWebTemplate::GetStringTableModule();
    int found = 0;
    // Ids with no text are skipped. found makes sure the scanned range held at least one text.
    for (unsigned int id = 6200; id <= 6420; ++id) {
        const std::string* text = table.FindString(id);
        if (!text) continue;
        ++found;
        std::vector<CString> args;
        // Each %s found adds one placeholder argument, and the search resumes two bytes past the
        // match.
        for (auto pos = text->find("%s"); pos != std::string::npos; pos = text->find("%s", pos + 2))
            args.emplace_back("<arg>");
        ASSERT_LE(args.size(), 2u) << "message " << id;
        const CString formatted = FormatWith(id, args);
        // A bad format shows up either as a format error text or as a % left in the result, so the
        // test looks for both.
        EXPECT_EQ(formatted.Find("format error"), -1) << "message " << id << ": " << formatted;
        EXPECT_EQ(formatted.Find("%"), -1) << "message " << id << ": " << formatted;
    }
    EXPECT_GT(found, 0);
}

TEST(MessageTextTest, UnknownIdGivesTextNamingIt) {
    // An id with no text still formats to something that contains the id number. Raising with such
    // an id also puts the number in the message.
    const CString text = Kavo::Exception::Format(6267u);
    EXPECT_NE(text.Find("6267"), -1) << text;
    try {
        Common::RaiseMessage<Kavo::ApplicationException>(6290u, CString("x"));
        FAIL() << "no exception";
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_NE(CString(e.what()).Find("6290"), -1) << e.what();
    }
}

// Raising swaps the satellite language in; the previous handle must come back.
class SatelliteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The satellite gets a German text for this id. Ids it lacks must fall back to the neutral
        // table.
        m_satellite.SetString(IDS_WEBPROJECT_INVALID_PATH, "Der Pfad '%s' ist kein gültiges Webprojekt.");
        Manager().SetSatelliteModule(&m_satellite);
        // The current handle is saved and replaced by m_hostHandle, so the tests can check that
        // raising puts exactly this handle back.
        m_previousHandle = Framework::GetResourceHandle();
        Framework::SetResourceHandle(&m_hostHandle);
    }
    void TearDown() override {
        // TearDown undoes SetUp in reverse order, so later tests see the saved handle and no
        // satellite.
        Framework::SetResourceHandle(m_previousHandle);
        Manager().SetSatelliteModule(nullptr);
    }
    static Kavo::Resources::ResourceManager& Manager() { return KtCommonWebTemplate::GetResourceManager(); }

    Framework::ResourceModule m_satellite{"satellite"};
    Framework::ResourceModule m_hostHandle{"host"};
    Framework::ResourceModule* m_previousHandle = nullptr;
};

TEST_F(SatelliteTest, RaiseUsesSatelliteTextAndRestoresHandle) {
    try {
        Common::RaiseMessage<Kavo::ApplicationException>(IDS_WEBPROJECT_INVALID_PATH, CString("x"));
        FAIL() << "no exception";
    } catch (const Kavo::ApplicationException& e) {
        EXPECT_STREQ(e.what(), "Der Pfad 'x' ist kein gültiges Webprojekt.");
        EXPECT_EQ(e.GetMessageId(), IDS_WEBPROJECT_INVALID_PATH);
        // Inside the catch the handle is already back to the host, so the swap was undone before
        // the exception left RaiseMessage.
        EXPECT_EQ(Framework::GetResourceHandle(), &m_hostHandle);
    }
    // Ids the satellite lacks fall back to the neutral table.
    EXPECT_THROW(
        {
            try {
                // The inner try checks the fallback text and rethrows, so EXPECT_THROW still sees
                // the exception type.
                Common::RaiseMessage<Kavo::ApplicationException>(IDS_TEMPLATE_NOT_PRESENT);
            } catch (const Kavo::ApplicationException& e) {
                EXPECT_STREQ(e.what(), "No template present.");
                throw;
            }
        },
        Kavo::ApplicationException);
    EXPECT_EQ(Framework::GetResourceHandle(), &m_hostHandle);
}

TEST_F(SatelliteTest, GuardRestoresHandleWhenAnExceptionPasses) {
    try {
        // The guard makes the satellite the resource handle while it lives.
        auto guard = Manager().UseSatelliteLanguage();
        EXPECT_EQ(Framework::GetResourceHandle(), &m_satellite);
        {
            // Destroying the nested guard and the guard it was moved into must leave the satellite
            // current while the outer guard lives.
            auto inner = Manager().UseSatelliteLanguage();
            auto moved = std::move(inner);
        }
        EXPECT_EQ(Framework::GetResourceHandle(), &m_satellite);
        throw std::runtime_error("passing through");
    } catch (const std::runtime_error&) {
    }
    // Unwinding through the guard restores the host handle. LoadMessageText then reads the neutral
    // text and leaves the handle as it found it.
    EXPECT_EQ(Framework::GetResourceHandle(), &m_hostHandle);
    EXPECT_EQ(Common::LoadMessageText(IDS_YES), "Yes");
    EXPECT_EQ(Framework::GetResourceHandle(), &m_hostHandle);
}

} // namespace

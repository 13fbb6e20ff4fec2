// Users: validation, stored passwords, lookups and the project's current user.
#include "Web/Page/PageFixture.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Resources/ResourceIds.h"
#include "Web/WebPermission.h"
#include "Web/WebUser.h"
#include "Web/WebUserManager.h"

#include <gtest/gtest.h>

namespace WebTest {
namespace {

namespace Ids = KtCommonWebTemplate::Resources;
using Common::Webbing::WebPermission;
using Common::Webbing::WebUser;
using Kavo::Security::Cryptography::CryptographyException;
using UserPtr = boost::shared_ptr<WebUser>;

// Written by the previous encryption form under the built-in pass phrase, and under another one.
const char* const kOldFormPassword = "ktenc1:xSnCsjlsNjJ2Exdkbkno1cnGy2y0jnQ+ibOMEqBrdfTomsf9t4xZd/zgjFmKGSfJG0Z8Uke8";
const char* const kOtherPhrasePassword =
    "ktenc1:QvvKhLFKVpa2A27znUuUf3OHpptIazKvEbSVBCWYEH2idJ3fMmE4qYIrxogPpm7SlNVzRund";

// Fixture helpers. MakeUser stores a user with the given flags. StoredPassword reads the raw
// Password column with SQL, bypassing the object model. Names lists user names in the order given.
class WebUserTest : public PageTest {
protected:
    UserPtr MakeUser(const char* name, bool active = true, bool administrator = false, const char* password = "") {
        UserPtr user(new WebUser(&web));
        user->Name = name;
        user->Active = active;
        user->Administrator = administrator;
        // An empty password skips put_Password entirely, so the stored column stays empty, as the
        // no-password case expects.
        if (*password) user->put_Password(password);
        user->Store();
        return user;
    }
    CString StoredPassword(const char* name) {
        auto rows = Connection().Execute(Kavo::Data::Sql::Format("SELECT Password FROM [User] WHERE Name='%s'", name));
        // The "<no row>" marker keeps a missing user apart from one whose stored password is
        // empty.
        return rows.Eof() ? CString("<no row>") : rows.GetText("Password");
    }
    std::vector<CString> Names(const std::list<UserPtr>& users) {
        std::vector<CString> names;
        for (const auto& user : users) names.push_back(user->Name);
        return names;
    }
};

// Validate with no argument checks the whole user. With a part index it checks only that part, per
// the table below: 0 checks the name, 1 checks the roles, and any other index checks nothing.
TEST_F(WebUserTest, ValidationNeedsNameAndRoleByPart) {
    WebUser user(&web);
    user.Name = "ann";
    EXPECT_NO_THROW(user.Validate()) << "a new user is an active editor";
    EXPECT_TRUE(user.Active);

    struct Case {
        const char* what;
        const char* name;
        bool anyRole;
        int part;
        unsigned int message; // 0: valid
    } cases[] = {
        {"no name, whole", "", true, -1, Ids::IDS_USER_NAME_MISSING},
        {"no name, name part", "", true, 0, Ids::IDS_USER_NAME_MISSING},
        {"no name, role part", "", true, 1, 0},
        {"no role, whole", "ann", false, -1, Ids::IDS_USER_ROLE_MISSING},
        {"no role, role part", "ann", false, 1, Ids::IDS_USER_ROLE_MISSING},
        {"no role, name part", "ann", false, 0, 0},
        {"neither, other part", "", false, 2, 0},
    };
    // Each case starts from a fresh user with only Name and Editor set. Because Editor false alone
    // yields the role-missing message, the other role flags must start cleared.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebUser candidate(&web);
        candidate.Name = c.name;
        candidate.Editor = c.anyRole;
        if (c.message == 0) {
            EXPECT_NO_THROW(candidate.Validate(c.part));
            continue;
        }
        try {
            candidate.Validate(c.part);
            ADD_FAILURE() << "accepted";
        } catch (const ValidationException& e) {
            EXPECT_EQ(e.GetMessageId(), c.message);
            // The exception's text must equal the resource text loaded for its message id.
            EXPECT_EQ(CString(e.what()), Common::LoadMessageText(c.message));
        }
    }
    // Each role alone is enough.
    for (bool WebUser::*role : {&WebUser::Administrator, &WebUser::Webmaster, &WebUser::EditorInChief}) {
        WebUser one(&web);
        one.Name = "ann";
        one.Editor = false;
        one.*role = true;
        EXPECT_NO_THROW(one.Validate());
    }
}

// Both users fail validation inside Store before anything is written, so the table stays empty.
TEST_F(WebUserTest, StoreRefusesInvalidUsersAndWritesNothing) {
    WebUser nameless(&web);
    nameless.put_Password("pw");
    EXPECT_THROW(nameless.Store(), ValidationException);
    WebUser roleless(&web);
    roleless.Name = "bob";
    roleless.Editor = false;
    EXPECT_THROW(roleless.Store(), ValidationException);
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM [User]"), 0);
}

// put_Password encrypts at once. The Password field and the column then hold the same ciphertext,
// while get_Password decrypts it. CheckPassword needs the exact text: a prefix, a trailing space
// or a change of letter case all fail.
TEST_F(WebUserTest, PasswordIsNeverInClearInTableObjectOrDump) {
    UserPtr ann = MakeUser("ann", true, true, "s3cret pass");
    const CString stored = StoredPassword("ann");
    EXPECT_TRUE(Kavo::Security::Cryptography::Simple::IsCurrentEncryptionForm(stored)) << stored;
    EXPECT_EQ(stored.Find("s3cret"), -1);
    EXPECT_EQ(ann->Password, stored);

    UserPtr loaded = web.UserManager->GetUserByName("ann", false);
    EXPECT_EQ(loaded->Password, stored) << "loaded as stored, not decrypted";
    EXPECT_EQ(loaded->Dump(0).Find("s3cret"), -1);
    // Dump shows the ciphertext under Password_, never the decrypted text.
    EXPECT_NE(loaded->Dump(0).Find("Password_ = " + stored), -1);
    EXPECT_EQ(loaded->get_Password(), "s3cret pass");
    EXPECT_TRUE(loaded->CheckPassword("s3cret pass"));
    for (const char* wrong : {"", "s3cret", "s3cret pass ", "S3cret pass"}) EXPECT_FALSE(loaded->CheckPassword(wrong)) << wrong;
    EXPECT_TRUE(loaded->Administrator);
    EXPECT_TRUE(loaded->Editor);

    // No password stored: nothing to decrypt, and the empty password is the user's.
    UserPtr bob = MakeUser("bob");
    EXPECT_EQ(StoredPassword("bob"), "");
    EXPECT_EQ(bob->get_Password(), "");
    EXPECT_TRUE(bob->CheckPassword(""));
    EXPECT_FALSE(bob->CheckPassword("x"));
}

// A row in the previous form is decrypted on read. Storing it again rewrites the column in the
// current form, and that text still decrypts to the same password.
TEST_F(WebUserTest, OlderPasswordFormIsReadAndRewrittenOnStore) {
    Connection().Execute(Kavo::Data::Sql::Format(
        "INSERT INTO [User] (Name, Active, Editor, Password) VALUES ('old', TRUE, TRUE, '%s')", kOldFormPassword));
    UserPtr old = web.UserManager->GetUserByName("old", true);
    EXPECT_EQ(old->get_Password(), "old secret");
    old->Webmaster = true;
    old->Store();
    const CString rewritten = StoredPassword("old");
    EXPECT_TRUE(Kavo::Security::Cryptography::Simple::IsCurrentEncryptionForm(rewritten)) << rewritten;
    EXPECT_EQ(web.UserManager->GetUserByName("old", true)->get_Password(), "old secret");
}

// Three unreadable stored texts: a current-form ciphertext with one character changed, a
// ciphertext under another pass phrase, and plain text. Both reading and checking the password
// raise CryptographyException, and the message names the user.
TEST_F(WebUserTest, UnreadablePasswordRaisesNamingTheUser) {
    const CString good = Kavo::Security::Cryptography::Simple::EncryptString(
        "pw", Kavo::Security::Cryptography::Simple::DefaultPassPhrase());
    CString tampered = good;
    // Writes 'A' or 'B', whichever differs from the current character, so the text is certain to
    // change.
    tampered.SetAt(20, tampered[20] == 'A' ? 'B' : 'A');
    for (const CString& text : {tampered, CString(kOtherPhrasePassword), CString("clear text")}) {
        SCOPED_TRACE(text.GetString());
        // The table is emptied so that each case's inserted row is the only one with that name.
        Connection().Execute("DELETE FROM [User]");
        Connection().Execute(
            Kavo::Data::Sql::Format("INSERT INTO [User] (Name, Editor, Password) VALUES ('Mallory', TRUE, '%s')", text));
        UserPtr user = web.UserManager->GetUserByName("Mallory", false);
        try {
            user->get_Password();
            ADD_FAILURE() << "garbage returned";
        } catch (const CryptographyException& e) {
            EXPECT_NE(CString(e.what()).Find("Mallory"), -1) << e.what();
        }
        // CheckPassword raises too, rather than returning false for an unreadable stored text.
        EXPECT_THROW(user->CheckPassword("pw"), CryptographyException);
        // A text of the current form is stored as it is; any other would have to be rewritten,
        // and is refused. Either way the row keeps its text.
        if (text == tampered)
            EXPECT_NO_THROW(user->Store());
        else
            EXPECT_THROW(user->Store(), CryptographyException);
        EXPECT_EQ(StoredPassword("Mallory"), text);
    }
}

// Rows are keyed by name. Storing under the same name updates the row, and storing under a new
// name inserts another. After Delete, the lookup returns an empty user rather than none.
TEST_F(WebUserTest, StoreKeysRowsByName) {
    UserPtr ann = MakeUser("ann");
    ann->Webmaster = true;
    ann->Store();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM [User]"), 1);
    ann->Name = "anna"; // renaming writes a new row; the old one stays until deleted
    ann->Store();
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM [User]"), 2);
    EXPECT_TRUE(web.UserManager->GetUserByName("anna", false)->Webmaster);
    web.UserManager->GetUserByName("ann", false)->Delete();
    EXPECT_TRUE(web.UserManager->GetUserByName("ann", false)->IsEmpty());
    EXPECT_FALSE(web.UserManager->GetUserByName("anna", false)->IsEmpty());
}

// Passing true to GetUserByName limits the lookup to active users. GetUsers orders users by name
// with letter case ignored. GetAdminUsers replaces the list's contents, and with true keeps only
// active administrators.
TEST_F(WebUserTest, ManagerLookupsAndLists) {
    MakeUser("carl", false, true);
    MakeUser("O'Hara", true, true);
    MakeUser("ann");
    MakeUser("bea", true, true);

    EXPECT_EQ(web.UserManager->GetUserByName("o'hara", true)->Name, "O'Hara") << "quoted, letter case ignored";
    EXPECT_TRUE(web.UserManager->GetUserByName("carl", true)->IsEmpty()) << "inactive";
    EXPECT_FALSE(web.UserManager->GetUserByName("carl", false)->IsEmpty());
    EXPECT_TRUE(web.UserManager->GetUserByName("nobody", false)->IsEmpty());
    // A name carrying quotes and SQL text matches no row, so the lookup uses it only as a literal.
    EXPECT_TRUE(web.UserManager->GetUserByName("x' OR '1'='1", false)->IsEmpty());

    std::list<UserPtr> users;
    web.UserManager->GetUsers(users);
    EXPECT_EQ(Names(users), (std::vector<CString>{"ann", "bea", "carl", "O'Hara"}));
    web.UserManager->GetAdminUsers(users, false);
    EXPECT_EQ(Names(users), (std::vector<CString>{"bea", "carl", "O'Hara"}));
    web.UserManager->GetAdminUsers(users, true);
    EXPECT_EQ(Names(users), (std::vector<CString>{"bea", "O'Hara"}));
}

// get_CurrentUser is never null here. For an inactive settings name it yields an empty user.
TEST_F(WebUserTest, CurrentUserIsTheActiveUserOfTheSettingsName) {
    MakeUser("ann");
    MakeUser("carl", false);
    web.Settings.put_UserName("ann");
    ASSERT_TRUE(web.Settings.get_CurrentUser());
    EXPECT_EQ(web.Settings.get_CurrentUser()->Name, "ann");
    web.Settings.put_UserName("carl");
    ASSERT_TRUE(web.Settings.get_CurrentUser());
    EXPECT_TRUE(web.Settings.get_CurrentUser()->IsEmpty()) << "inactive users are not current";
}

TEST_F(WebUserTest, UserPermissionsByUserAndPage) {
    FolderPtr shop = MakeFolder("shop");
    PagePtr a = MakePage(shop.get(), "A");
    PagePtr b = MakePage(shop.get(), "B");
    UserPtr ann = MakeUser("ann");
    // Grants are stored with the later page first, so the page-id order checked below is not
    // simply the insertion order.
    for (long pageID : {b->ID, a->ID}) {
        WebPermission permission(ann.get());
        permission.PageID = pageID;
        permission.EditPage = pageID == a->ID;
        permission.Store();
    }
    std::list<boost::shared_ptr<WebPermission>> permissions;
    ann->GetPermissions(permissions, true);
    ASSERT_EQ(permissions.size(), 2u);
    EXPECT_EQ(permissions.front()->PageID, a->ID) << "page id order";
    EXPECT_TRUE(ann->GetPermissionByPageID(a->ID)->EditPage);
    // A page without a grant gives an empty permission, not a null pointer.
    EXPECT_TRUE(ann->GetPermissionByPageID(shop->ID)->IsEmpty());

    ann->Delete(); // the grants stay for the host to clear
    EXPECT_EQ(CountRows("SELECT COUNT(*) FROM Permission WHERE UserName='ann'"), 2);
}

} // namespace
} // namespace WebTest

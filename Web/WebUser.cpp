/*
 * Reads, writes and deletes the web's user rows, keyed by name on the web's settings connection,
 * and lists the user's permission rows. The member Password holds the encrypted text: put_Password
 * encrypts, get_Password decrypts, and Store upgrades the text before writing it. Store validates
 * the whole user and writes every column in one transaction, then marks the web modified. Lists
 * show the name and an icon chosen by Active.
 */
#include "Web/WebUser.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/ValidationException.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebPermission.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
using Kavo::Security::Cryptography::CryptographyException;
using Kavo::Security::Cryptography::Simple;
namespace Sql = Kavo::Data::Sql;
using namespace KtCommonWebTemplate::Resources;

// Every database access goes through this, so a user of no web project raises an
// ApplicationException instead of using a null pointer.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The user belongs to no web project.");
    return web->Settings.get_Connection();
}

} // namespace

WebUser::WebUser(WebProject* const web) : WebEntityBase(web) { WebUser::Reset(); }
WebUser::WebUser(const WebUser& other) = default;
WebUser& WebUser::operator=(const WebUser& other) = default;
WebUser::~WebUser() = default;

// Defaults to an active user with only the editor role, so a reset user already passes the role
// check of Validate; only the name is still missing.
void WebUser::Reset() {
    Name.Empty();
    Active = true;
    Administrator = false;
    Webmaster = false;
    EditorInChief = false;
    Editor = true;
    Password.Empty();
}

void WebUser::Load(DataRecordset& row) {
    Name = row.GetText("Name");
    Active = row.GetBool("Active");
    Administrator = row.GetBool("Administrator");
    Webmaster = row.GetBool("Webmaster");
    EditorInChief = row.GetBool("EditorInChief");
    Editor = row.GetBool("Editor");
    // The column is kept in its encrypted form; nothing is decrypted while loading.
    Password = row.GetText("Password");
}

void WebUser::Store() {
    // A row without a name or role could never be used or told apart: refuse it whole.
    Validate(-1);
    // Texts of an older form are rewritten now that the row is written anyway; one that
    // cannot be read is refused before anything is written.
    CString stored;
    try {
        stored = Simple::UpgradeEncryptedString(Password, Simple::DefaultPassPhrase());
    } catch (const CryptographyException& e) {
        // The message names the user and keeps the original failure text, and the exception type
        // stays CryptographyException.
        throw CryptographyException("The stored password of the user \"%s\" cannot be read: %s", Name, e.what());
    }
    auto& connection = Connection(GetWeb());
    StoreTransaction transaction(*this, connection);
    DataRecordset row;
    // The row is found by name: an existing user's row is updated in place, and a name not yet
    // stored gets a new row.
    row.OpenForUpdate(connection, Sql::Format("SELECT * FROM [User] WHERE [Name]='%s'", Name));
    if (row.Eof()) row.AddNew();
    row["Name"] = Name;
    row["Active"] = Active;
    row["Administrator"] = Administrator;
    row["Webmaster"] = Webmaster;
    row["EditorInChief"] = EditorInChief;
    row["Editor"] = Editor;
    row["Password"] = stored;
    row.Update();
    MarkWebAsModified();
    transaction.Commit();
    // The member takes the upgraded text only after the commit; if anything above raises, Password
    // keeps its old form.
    Password = stored;
}

void WebUser::Delete() {
    if (IsEmpty()) return;
    // Removes the user row by name; an empty user is left alone.
    Connection(GetWeb()).Execute(Sql::Format("DELETE FROM [User] WHERE [Name]='%s'", Name));
}

// part chooses the check: 0 the name, 1 the roles, -1 both, and any other value checks nothing.
// Each failing check raises a ValidationException with its own message.
void WebUser::Validate(int part) {
    if ((part == 0 || part == -1) && Name.IsEmpty()) RaiseMessage<ValidationException>(IDS_USER_NAME_MISSING);
    if ((part == 1 || part == -1) && !Administrator && !Webmaster && !EditorInChief && !Editor)
        RaiseMessage<ValidationException>(IDS_USER_ROLE_MISSING);
}

CString WebUser::get_Password() const {
    // An empty stored text means no password and is given back empty without decrypting.
    if (Password.IsEmpty()) return CString();
    try {
        return Simple::DecryptString(Password, Simple::DefaultPassPhrase());
    } catch (const CryptographyException& e) {
        throw CryptographyException("The stored password of the user \"%s\" cannot be read: %s", Name, e.what());
    }
}

// Only the encrypted form of the plain text is kept in the member.
void WebUser::put_Password(const CString& plain) { Password = Simple::EncryptString(plain, Simple::DefaultPassPhrase()); }

// Decrypts the stored text and compares it with SecureEquals; a stored text that cannot be read
// raises instead of giving false.
bool WebUser::CheckPassword(const CString& plain) const { return Simple::SecureEquals(get_Password(), plain); }

void WebUser::GetPermissions(std::list<boost::shared_ptr<WebPermission>>& list, bool) const {
    // The list is emptied first, so afterwards it holds only this user's permissions, ordered by
    // page ID; an empty user gets an empty list.
    list.clear();
    if (IsEmpty()) return;
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT * FROM Permission WHERE [UserName]='%s' ORDER BY [PageID]", Name));
    for (; !rows.Eof(); rows.MoveNext()) {
        boost::shared_ptr<WebPermission> permission(new WebPermission(GetWeb()));
        permission->Load(rows);
        list.push_back(permission);
    }
}

boost::shared_ptr<WebPermission> WebUser::GetPermissionByPageID(long pageID) const {
    // A permission object is always given back: loaded from the user's row for that page when one
    // exists, otherwise left fresh and unloaded, so callers cannot tell the cases apart by a null
    // pointer.
    boost::shared_ptr<WebPermission> permission(new WebPermission(GetWeb()));
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT * FROM Permission WHERE [UserName]='%s' AND [PageID]=%d", Name, pageID));
    if (!rows.Eof()) permission->Load(rows);
    return permission;
}

_variant_t WebUser::GetColumnDisplayText(int column) const {
    if (column == 0) return _variant_t(Name);
    return WebEntityBase::GetColumnDisplayText(column);
}

unsigned int WebUser::GetDisplayIcon() const { return Active ? IDI_USER_ACTIVE : IDI_USER_INACTIVE; }

int WebUser::CompareColumn(EntityDisplayBase* const other, int column) const {
    // Column 0 compares names ignoring case only against another user; other columns or other
    // entities go to WebEntityBase.
    const auto* user = dynamic_cast<const WebUser*>(other);
    if (column == 0 && user) return Name.CompareNoCase(user->Name);
    return WebEntityBase::CompareColumn(other, column);
}

CString WebUser::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    // Flags are printed as 1 or 0 after the base entity's dump.
    const auto flag = [](bool value) { return value ? 1 : 0; };
    text << "Name = " << Name << "\n";
    text << "Password_ = " << Password << "\n";
    text << "IsActive = " << flag(Active) << "\n";
    text << "IsAdministrator = " << flag(Administrator) << "\n";
    text << "IsWebmaster = " << flag(Webmaster) << "\n";
    text << "IsEditorInChief = " << flag(EditorInChief) << "\n";
    text << "IsEditor = " << flag(Editor) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing

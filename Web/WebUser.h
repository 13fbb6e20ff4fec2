#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>

namespace Common::Webbing {

class WebProject;
class WebPermission;

// One row of "[User]": a person who works on the web project, keyed by Name, with four
// independent role flags (at least one must be set) and a password.
//
// The password is held in its stored, encrypted form (Kavo::Security::Cryptography::Simple
// with DefaultPassPhrase) in the table, in this object and in Dump; the clear text exists
// only in the arguments and results of put_Password, get_Password and CheckPassword.
// A stored text of an older encryption form is rewritten in the current form on Store.
// Store and Delete do not validate; the caller validates first. Single-threaded.
class KTWEB_API WebUser : public WebEntityBase {
public:
    explicit WebUser(WebProject* const web);
    WebUser(const WebUser& other);
    WebUser& operator=(const WebUser& other);
    ~WebUser() override;

    // Writes all seven columns to the row of Name in one write transaction (a new row when
    // there is none). Renaming therefore makes a new row; the old one stays until deleted.
    void Store() override;
    // Deletes the row of Name; the user's permissions stay.
    void Delete() override;
    bool IsEmpty() const override { return Name.IsEmpty(); }
    // Never shows the clear password: "Password_ = " holds the stored form.
    CString Dump(unsigned int indentLevel) const override;
    // Column 0 is the name.
    _variant_t GetColumnDisplayText(int column) const override;
    using WebEntityBase::GetColumnDisplayText;
    unsigned int GetDisplayIcon() const override;
    // Column 0 compares the names, ignoring letter case.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebEntityBase::CompareColumn;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    using WebEntityBase::Store;
    void Reset() override;
    // part 0 (or -1): a name is required (6296); part 1 (or -1): at least one role (6297).
    // Other parts check nothing.
    void Validate(int part) override;
    void Validate() override { Validate(-1); }

    // The clear password; empty when none is stored (nothing is decrypted then). A stored
    // text that was altered or written under another pass phrase raises
    // Kavo::Security::Cryptography::CryptographyException naming the user.
    CString get_Password() const;
    // Encrypts plain into Password; the table gets it at the next Store.
    void put_Password(const CString& plain);
    // True when plain is the user's password, compared in constant time (a user without a
    // stored password has the empty password). Raises as get_Password does.
    bool CheckPassword(const CString& plain) const;

    // The user's permissions in page id order (the list is cleared first; flag unused).
    void GetPermissions(std::list<boost::shared_ptr<WebPermission>>& list, bool unused = false) const;
    // The permission of this user on the page; an empty one when there is none. Never null.
    boost::shared_ptr<WebPermission> GetPermissionByPageID(long pageID) const;

    CString Name;
    bool Active;
    bool Administrator;
    bool Webmaster;
    bool EditorInChief;
    bool Editor;
    // The stored (encrypted) form; see put_Password and get_Password.
    CString Password;
};

} // namespace Common::Webbing

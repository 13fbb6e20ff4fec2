#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

namespace Common::Webbing {

class WebProject;
class WebPage;
class WebUser;

// One row of "Permission": the rights of one user (UserName) on one page (PageID), the
// pair being the key. Whether the user may edit the page and its items, and whether the
// grant is meant for the pages below (Entail). How grants combine with roles and with
// the grants of ancestors is the host's business; IsInheritedPermission (not a column)
// lets it mark an object it derived from an ancestor's grant.
// Store and Delete do not validate; the caller validates first. Single-threaded.
class KTWEB_API WebPermission : public WebEntityBase {
public:
    explicit WebPermission(WebProject* const web);
    // For the page: PageID set, no user.
    explicit WebPermission(WebPage* const page);
    // For the user: UserName set, no page.
    explicit WebPermission(WebUser* const user);
    WebPermission(const WebPermission& other);
    WebPermission& operator=(const WebPermission& other);
    ~WebPermission() override;

    // Writes the five columns to the row of (UserName, PageID) in one write transaction,
    // adding it when there is none.
    void Store() override;
    void Delete() override;
    // No user name or no page.
    bool IsEmpty() const override { return UserName.IsEmpty() || PageID < 1; }
    CString Dump(unsigned int indentLevel) const override;
    // "COL_USERNAME", "COL_PAGENAME", and "yes" or empty for "COL_CANEDITPAGE",
    // "COL_CANEDITPAGEITEMS" and "COL_ENTAIL".
    _variant_t GetColumnDisplayText(const CString& columnName) const override;
    using WebEntityBase::GetColumnDisplayText;
    unsigned int GetDisplayIcon() const override;
    // 0 the user names (letter case ignored); 1 EditPage, 2 EditPageItems, 3 Entail:
    // 1 when this flag is set and the other's is not, else 0.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebEntityBase::CompareColumn;
    // IsInheritedPermission keeps its value.
    void Load(Kavo::Data::DataRecordset& recordset) override;
    using WebEntityBase::Store;
    void Reset() override;
    // No page (6293), then no user (6294).
    void Validate() override;
    using WebEntityBase::Validate;

    // The page through the page manager; empty when there is none. Never null.
    boost::shared_ptr<WebPage> GetPage() const;

    CString UserName;
    long PageID;
    bool EditPage;
    bool EditPageItems;
    bool Entail;
    bool IsInheritedPermission;
};

} // namespace Common::Webbing

#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Data/SqlQuote.h"

#include <boost/shared_ptr.hpp>

#include <list>

namespace Common::Webbing {

class WebProject;
class WebPublishStoreItemBase;

// Queries over the "Publishing" table. The rows are chosen by a pattern item and a set
// of flags naming the fields of the pattern that must match; the operations stay
// protected for the host's own store manager. Single-threaded.
class KTWEB_API WebPublishStoreManagerBase : public WebManagerBase {
public:
    // Each bit adds one condition on the pattern's field; at least one must be set.
    enum LoadFlagsEnum : unsigned long {
        LoadByID = 0x1,
        LoadByTemplate = 0x2,
        LoadByType = 0x4,
        // A null date matches rows without a date.
        LoadByDate = 0x8,
        // A pattern without NeedDelete also matches rows whose flag is NULL; so for IsLocal.
        LoadByDelete = 0x10,
        LoadByLocal = 0x20,
        LoadByObject = 0x40,
        // With LoadByObject: ObjectName is a LIKE pattern ("%" and "_" as the caller wrote them).
        LoadObjectLike = 0x100000,
        LoadByPath = 0x80000000,
    };

    explicit WebPublishStoreManagerBase(WebProject* const web);
    ~WebPublishStoreManagerBase() override;

    // The condition the flags select for pattern, for diagnostics. An empty text of the
    // pattern matches rows where the column is NULL or empty (the store writes NULL).
    // Raises Kavo::ApplicationException for flags that select no condition and for an
    // invalid date.
    Kavo::Data::Sql::Fragment BuildSqlWhereClause(const WebPublishStoreItemBase* pattern, LoadFlagsEnum flags) const {
        return DoBuildSqlWhereClause(pattern, flags);
    }

protected:
    // Appends the matching rows in order of Path, then Template; the list is not emptied.
    void LoadMultipleItems(std::list<boost::shared_ptr<WebPublishStoreItemBase>>& list,
                           const WebPublishStoreItemBase* pattern, LoadFlagsEnum flags) const;
    // The first matching row in that order; null when none matches.
    boost::shared_ptr<WebPublishStoreItemBase> LoadSingleItem(const WebPublishStoreItemBase* pattern,
                                                              LoadFlagsEnum flags) const;
    void DeleteMultipleItems(const WebPublishStoreItemBase* pattern, LoadFlagsEnum flags) const;
    // Deletes every row matching item under flags, then stores item, in one transaction;
    // with LoadByPath this keeps one row per path.
    void StoreSingleItem(WebPublishStoreItemBase* item, LoadFlagsEnum flags) const;

    // Makes the item a loaded row becomes; a derived manager returns its own kind.
    virtual boost::shared_ptr<WebPublishStoreItemBase> CreateItem() const;

private:
    Kavo::Data::Sql::Fragment DoBuildSqlWhereClause(const WebPublishStoreItemBase* pattern, LoadFlagsEnum flags) const;
    void DoLoadMultipleItems(std::list<boost::shared_ptr<WebPublishStoreItemBase>>& list, bool single,
                             const WebPublishStoreItemBase* pattern, LoadFlagsEnum flags) const;
};

constexpr WebPublishStoreManagerBase::LoadFlagsEnum operator|(WebPublishStoreManagerBase::LoadFlagsEnum a,
                                                              WebPublishStoreManagerBase::LoadFlagsEnum b) {
    return static_cast<WebPublishStoreManagerBase::LoadFlagsEnum>(static_cast<unsigned long>(a) |
                                                                   static_cast<unsigned long>(b));
}

} // namespace Common::Webbing

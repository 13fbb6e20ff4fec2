/*
 * Turns a pattern item and a set of flag bits into one WHERE condition over the Publishing table,
 * then uses that condition to load rows into items, to delete rows, or to clear rows before an
 * item is stored. DoBuildSqlWhereClause is the shared first step of every operation, so its checks
 * cover loading and deleting alike: a pattern must be given, at least one flag must add a
 * condition, and a date must be valid. Loaded rows become items through the virtual CreateItem, so
 * a derived manager gets its own item kind. The connection is fetched from the owning web
 * project's settings on each call.
 */
#include "Web/WebPublishStoreManagerBase.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Exception.h"
#include "Web/WebProject.h"
#include "Web/WebPublishStoreItemBase.h"

#include <boost/make_shared.hpp>

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;
using Fragment = Sql::Fragment;

// Every query goes through here, so a manager without a web project raises instead of
// dereferencing null.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The publish store manager belongs to no web project.");
    return web->Settings.get_Connection();
}

// The store writes an empty text as NULL, so an empty pattern text finds those rows.
Fragment TextCondition(const char* column, const CString& value) {
    // For example column Template with an empty value gives ([Template] IS NULL OR [Template]=''),
    // while the value index gives [Template]='index'.
    if (value.IsEmpty()) return Fragment::Format("([%s] IS NULL OR [%s]='')", Fragment(column), Fragment(column));
    return Fragment::Format("[%s]='%s'", Fragment(column), value);
}

// A true pattern flag matches only TRUE; a false one also matches NULL, so rows written without
// the flag count as false, the same way an item's Load reads them.
Fragment FlagCondition(const char* column, bool value) {
    if (value) return Fragment::Format("[%s]=TRUE", Fragment(column));
    return Fragment::Format("([%s]=FALSE OR [%s] IS NULL)", Fragment(column), Fragment(column));
}

// True when bit is set in flags, e.g. LoadByID|LoadByPath tested for LoadByPath gives 0x80000001 &
// 0x80000000, which is nonzero.
bool Has(WebPublishStoreManagerBase::LoadFlagsEnum flags, WebPublishStoreManagerBase::LoadFlagsEnum bit) {
    return (static_cast<unsigned long>(flags) & static_cast<unsigned long>(bit)) != 0;
}

} // namespace

WebPublishStoreManagerBase::WebPublishStoreManagerBase(WebProject* const web) : WebManagerBase(web) {}
WebPublishStoreManagerBase::~WebPublishStoreManagerBase() = default;

Fragment WebPublishStoreManagerBase::DoBuildSqlWhereClause(const WebPublishStoreItemBase* pattern,
                                                           LoadFlagsEnum flags) const {
    if (!pattern) throw Kavo::ApplicationException("No pattern item for the publish store query.");
    Fragment where;
    // Conditions are joined with AND in the fixed order of the flag bits below; e.g.
    // LoadByTemplate|LoadByLocal with TemplateName a and IsLocal false gives [Template]='a' AND
    // ([Local]=FALSE OR [Local] IS NULL).
    const auto add = [&where](const Fragment& condition) {
        if (!where.IsEmpty()) where += Fragment(" AND ");
        where += condition;
    };
    if (Has(flags, LoadByID)) add(Fragment::Format("[ID]=%d", pattern->ID));
    if (Has(flags, LoadByTemplate)) add(TextCondition("Template", pattern->TemplateName));
    if (Has(flags, LoadByType)) add(Fragment::Format("[Type]=%d", pattern->Type));
    // A null date asks for rows without a date; a date that is not null but invalid raises instead
    // of being turned into a literal.
    if (Has(flags, LoadByDate)) {
        if (pattern->Date.IsNull())
            add(Fragment("[Date] IS NULL"));
        else if (!pattern->Date.IsValid())
            throw Kavo::ApplicationException("The date of the publish store pattern is invalid.");
        else
            add(Fragment("[Date]=") + Sql::DateLiteral(pattern->Date));
    }
    if (Has(flags, LoadByDelete)) add(FlagCondition("Delete", pattern->NeedDelete));
    if (Has(flags, LoadByLocal)) add(FlagCondition("Local", pattern->IsLocal));
    // LoadObjectLike only matters together with LoadByObject: on its own it adds no condition, so
    // with no other flag the exception below still follows. Under LIKE an empty ObjectName gives
    // LIKE '', which does not match NULL rows the way TextCondition does.
    if (Has(flags, LoadByObject)) {
        if (Has(flags, LoadObjectLike))
            add(Fragment::Format("[Object] LIKE '%s'", pattern->ObjectName));
        else
            add(TextCondition("Object", pattern->ObjectName));
    }
    if (Has(flags, LoadByPath)) add(TextCondition("Path", pattern->PathName));
    // Without a condition the statement would touch every row (or not run at all).
    if (where.IsEmpty())
        throw Kavo::ApplicationException("The publish store query selects no condition: no load flag is set.");
    return where;
}

void WebPublishStoreManagerBase::DoLoadMultipleItems(std::list<boost::shared_ptr<WebPublishStoreItemBase>>& list,
                                                     bool single, const WebPublishStoreItemBase* pattern,
                                                     LoadFlagsEnum flags) const {
    const Fragment where = DoBuildSqlWhereClause(pattern, flags);
    // single adds TOP 1, so LoadSingleItem gets at most the first row by Path, then Template; the
    // multiple load uses the same ORDER BY.
    DataRecordset rows = Connection(GetWeb()).Execute(
        Sql::Format("SELECT %s * FROM [Publishing] WHERE %s ORDER BY [Path], [Template]",
                    single ? Fragment("TOP 1") : Fragment(), where));
    for (; !rows.Eof(); rows.MoveNext()) {
        // Each row gets a fresh item from the virtual CreateItem and is read by the item's
        // protected Load, which this class may call as its friend; the list is only appended to.
        boost::shared_ptr<WebPublishStoreItemBase> item = CreateItem();
        item->Load(rows);
        list.push_back(item);
    }
}

boost::shared_ptr<WebPublishStoreItemBase> WebPublishStoreManagerBase::CreateItem() const {
    return boost::make_shared<WebPublishStoreItemBase>(GetWeb());
}

void WebPublishStoreManagerBase::LoadMultipleItems(std::list<boost::shared_ptr<WebPublishStoreItemBase>>& list,
                                                   const WebPublishStoreItemBase* pattern, LoadFlagsEnum flags) const {
    DoLoadMultipleItems(list, false, pattern, flags);
}

boost::shared_ptr<WebPublishStoreItemBase> WebPublishStoreManagerBase::LoadSingleItem(
    const WebPublishStoreItemBase* pattern, LoadFlagsEnum flags) const {
    std::list<boost::shared_ptr<WebPublishStoreItemBase>> list;
    DoLoadMultipleItems(list, true, pattern, flags);
    // No matching row gives a null pointer, not an exception.
    return list.empty() ? boost::shared_ptr<WebPublishStoreItemBase>() : list.front();
}

void WebPublishStoreManagerBase::DeleteMultipleItems(const WebPublishStoreItemBase* pattern,
                                                     LoadFlagsEnum flags) const {
    const Fragment where = DoBuildSqlWhereClause(pattern, flags);
    // Uses the same condition rules as loading, and because an empty condition raises before this
    // line, the statement never runs without a WHERE part.
    Connection(GetWeb()).Execute(Sql::Format("DELETE FROM [Publishing] WHERE %s", where));
}

void WebPublishStoreManagerBase::StoreSingleItem(WebPublishStoreItemBase* item, LoadFlagsEnum flags) const {
    if (!item) throw Kavo::ApplicationException("No publish store item to store.");
    // Deleting and adding belong together: a failed store must not leave the path without its row.
    auto transaction = Connection(GetWeb()).BeginTransaction();
    // The item itself is the pattern: with LoadByPath every row for item->PathName is deleted, the
    // item's own row included, so Store then finds that row gone and adds it anew.
    DeleteMultipleItems(item, flags);
    item->Store();
    // Commit is reached only when both the delete and the store returned normally.
    transaction.Commit();
}

} // namespace Common::Webbing

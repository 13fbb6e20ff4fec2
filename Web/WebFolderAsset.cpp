/*
 * Implements the synchronised folder asset. The source folder goes into the asset row's
 * SourceFolderAbsolute column. The include and exclude rules, the destination folder and the
 * subfolder switch travel in the settings XML instead, through OnLoadValues and OnStoreValues and
 * the local helpers ReadItems and WriteItems. Copying and assignment deep-copy both rule lists, so
 * two assets never share a rule object. SourceFolderAbsolute may hold a "$(" path variable: the
 * icon and the folder-exists test use the expanded folder, while the column text and sorting use
 * the stored string.
 */
#include "Web/WebFolderAsset.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/IO/Filename.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebDependencyManager.h"
#include "Web/WebProject.h"

#include <algorithm>

namespace Common::Webbing {
namespace {

using ItemList = WebFolderAsset::ItemList;
using ItemPtr = WebFolderAsset::ItemPtr;

// Copies own their rules: a rule changed through one asset must not change another.
ItemList DeepCopy(const ItemList& items) {
    // Null entries are copied as null, so the copy keeps the same length and order as the source
    // list.
    ItemList copy;
    for (const ItemPtr& item : items)
        copy.push_back(item ? ItemPtr(new WebFolderAsset::IncludeExcludeItem(*item)) : ItemPtr());
    return copy;
}

// Skips null entries and returns the first rule whose Value equals name, so a duplicate later in
// the list is never found.
ItemPtr FindByName(const ItemList& items, const CString& name) {
    for (const ItemPtr& item : items)
        if (item && item->Value == name) return item;
    return ItemPtr();
}

void DeleteByName(ItemList& items, const CString& name) {
    // Only the first matching rule is erased; duplicates with the same value stay in the list.
    const auto found = std::find_if(items.begin(), items.end(), [&](const ItemPtr& item) { return item && item->Value == name; });
    if (found != items.end()) items.erase(found);
}

void ReadItems(const IXMLDOMNodePtr& node, const char* path, ItemList& items) {
    // Clears first, so the list holds exactly the entries found under path, or nothing when there
    // are none.
    items.clear();
    for (const IXMLDOMNodePtr& entry : node.SelectNodes(path)) {
        ItemPtr item(new WebFolderAsset::IncludeExcludeItem);
        item->Value = entry.GetAttributeText("value");
        // Any matchKind other than "regex", including a missing attribute, reads back as a
        // substring rule.
        item->MatchKind = entry.GetAttributeText("matchKind") == "regex" ? WebFolderAsset::IncludeExcludeItem::MatchKindRegex
                                                                          : WebFolderAsset::IncludeExcludeItem::MatchKindSubstring;
        item->RegexFlags = entry.GetAttributeText("regexFlags");
        items.push_back(item);
    }
}

// Builds one list element named listName with one itemName child per non-null rule, and appends it
// to parent even when the list is empty.
void WriteItems(const IXMLDOMElementPtr& parent, const char* listName, const char* itemName, const ItemList& items) {
    const IXMLDOMDocumentPtr document = parent.GetOwnerDocument();
    const IXMLDOMElementPtr list = document.CreateElement(listName);
    for (const ItemPtr& item : items) {
        if (!item) continue;
        const IXMLDOMElementPtr entry = document.CreateElement(itemName);
        entry.SetAttribute("value", item->Value);
        entry.SetAttribute("matchKind",
                           item->MatchKind == WebFolderAsset::IncludeExcludeItem::MatchKindRegex ? "regex" : "substring");
        entry.SetAttribute("regexFlags", item->RegexFlags);
        list.AppendChild(entry);
    }
    parent.AppendChild(list);
}

} // namespace

// Reset is called qualified, so this class's version clears the folder fields during construction.
WebFolderAsset::WebFolderAsset(WebProject* const web) : WebAsset(web, AssetTypeFolder) { WebFolderAsset::Reset(); }

WebFolderAsset::WebFolderAsset(const WebFolderAsset& other)
    : WebAsset(other), m_sourceFolderAbsolute(other.m_sourceFolderAbsolute),
      m_destinationFolderRelative(other.m_destinationFolderRelative), m_includeSubfolders(other.m_includeSubfolders),
      m_includeItems(DeepCopy(other.m_includeItems)), m_excludeItems(DeepCopy(other.m_excludeItems)) {}

WebFolderAsset& WebFolderAsset::operator=(const WebFolderAsset& other) {
    // Self-assignment returns early, so the rule lists are not rebuilt from themselves.
    if (this == &other) return *this;
    WebAsset::operator=(other);
    m_sourceFolderAbsolute = other.m_sourceFolderAbsolute;
    m_destinationFolderRelative = other.m_destinationFolderRelative;
    m_includeSubfolders = other.m_includeSubfolders;
    // Rebuilt through DeepCopy rather than assigned, so this asset gets its own rule objects and
    // does not share the shared_ptr targets.
    m_includeItems = DeepCopy(other.m_includeItems);
    m_excludeItems = DeepCopy(other.m_excludeItems);
    return *this;
}

WebFolderAsset::~WebFolderAsset() = default;

void WebFolderAsset::Reset() {
    WebAsset::Reset();
    m_includeItems.clear();
    m_excludeItems.clear();
    m_sourceFolderAbsolute.Empty();
    m_destinationFolderRelative.Empty();
    m_includeSubfolders = false;
}

void WebFolderAsset::Load(Kavo::Data::DataRecordset& row) {
    // A row without folder settings must not keep the rules of a row loaded before.
    m_includeItems.clear();
    m_excludeItems.clear();
    m_destinationFolderRelative.Empty();
    m_includeSubfolders = false;
    WebAsset::Load(row);
    m_sourceFolderAbsolute = row.GetText("SourceFolderAbsolute");
}

void WebFolderAsset::Store(Kavo::Data::DataRecordset& row) {
    WebAsset::Store(row);
    row["SourceFolderAbsolute"] = m_sourceFolderAbsolute;
    row.Update();
}

void WebFolderAsset::Store() {
    // The dependency check runs before the transaction opens.
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, false);
    // Commit comes only after the row's Update, at the end of this method.
    StoreTransaction transaction(*this, GetConnection(), &m_id);
    Kavo::Data::DataRecordset row;
    OpenRowForUpdate(row);
    Store(row);
    transaction.Commit();
}

void WebFolderAsset::Delete() {
    // An empty asset is neither checked for dependencies nor deleted.
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    WebAsset::Delete();
}

void WebFolderAsset::OnLoadValues(IXMLDOMNodePtr& node) {
    WebAsset::OnLoadValues(node);
    const IXMLDOMNodePtr items = node.SelectSingleNode("items");
    // Without an "items" element nothing changes, and the rules loaded before stay. A present
    // element replaces both rule lists, while a missing subfolders or dstFolderRel attribute keeps
    // its current value.
    if (!items) return;
    if (items.HasAttribute("subfolders"))
        m_includeSubfolders = Kavo::Convert::ToBoolean(_variant_t(items.GetAttributeText("subfolders")));
    if (items.HasAttribute("dstFolderRel")) m_destinationFolderRelative = items.GetAttributeText("dstFolderRel");
    ReadItems(items, "includes/include", m_includeItems);
    ReadItems(items, "excludes/exclude", m_excludeItems);
}

void WebFolderAsset::OnStoreValues(IXMLDOMElementPtr& element) const {
    WebAsset::OnStoreValues(element);
    // Always writes "items" with both attributes and both lists, so a later load reads back every
    // field, empty lists included.
    const IXMLDOMElementPtr items = element.GetOwnerDocument().CreateElement("items");
    items.SetAttribute("subfolders", Kavo::Convert::ToBString(m_includeSubfolders));
    items.SetAttribute("dstFolderRel", m_destinationFolderRelative);
    WriteItems(items, "includes", "include", m_includeItems);
    WriteItems(items, "excludes", "exclude", m_excludeItems);
    element.AppendChild(items);
}

CString WebFolderAsset::GetEffectiveSourceFolderAbsolute() const {
    // A folder without "$(", or an asset without a project, is returned exactly as stored; for
    // example "C:\Site" comes back unchanged.
    if (m_sourceFolderAbsolute.Find("$(") < 0 || !GetWeb()) return m_sourceFolderAbsolute;
    return GetWeb()->CompletePathes(m_sourceFolderAbsolute).GetUnwindPath().GetPath();
}

unsigned int WebFolderAsset::GetDisplayIcon() const {
    using namespace KtCommonWebTemplate::Resources;
    return Kavo::IO::Filename(GetEffectiveSourceFolderAbsolute()).DirectoryExists() ? IDI_FOLDER_ASSET
                                                                                    : IDI_FOLDER_ASSET_NOT_FOUND;
}

_variant_t WebFolderAsset::GetColumnDisplayText(int column) const {
    if (column != 0) return WebAsset::GetColumnDisplayText(column);
    // The column shows the stored path, not the expanded one; a missing folder puts the stored
    // path into the not-found message.
    if (Kavo::IO::Filename(GetEffectiveSourceFolderAbsolute()).DirectoryExists()) return _variant_t(m_sourceFolderAbsolute);
    return _variant_t(Kavo::Exception::Format(KtCommonWebTemplate::Resources::IDS_FOLDER_NOT_FOUND, m_sourceFolderAbsolute));
}

int WebFolderAsset::CompareColumn(EntityDisplayBase* const other, int column) const {
    // Only column 0 between two folder assets is compared here, case-insensitively; every other
    // case goes to WebAsset.
    if (const auto* folder = dynamic_cast<const WebFolderAsset*>(other); folder && column == 0)
        return m_sourceFolderAbsolute.CompareNoCase(folder->m_sourceFolderAbsolute);
    return WebAsset::CompareColumn(other, column);
}

WebFolderAsset::ItemPtr WebFolderAsset::FindIncludeItemByName(const CString& name) const { return FindByName(m_includeItems, name); }
WebFolderAsset::ItemPtr WebFolderAsset::FindExcludeItemByName(const CString& name) const { return FindByName(m_excludeItems, name); }
void WebFolderAsset::DeleteIncludeItemByName(const CString& name) { DeleteByName(m_includeItems, name); }
void WebFolderAsset::DeleteExcludeItemByName(const CString& name) { DeleteByName(m_excludeItems, name); }

CString WebFolderAsset::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebAsset::Dump(indentLevel));
    text << "SourceFolderAbsolute = " << m_sourceFolderAbsolute << "\n";
    text << "DestinationFolderRelative = " << m_destinationFolderRelative << "\n";
    text << "IncludeItems.size = " << static_cast<long>(m_includeItems.size()) << "\n";
    text << "ExcludeItems.size = " << static_cast<long>(m_excludeItems.size()) << "\n";
    return text.ToString();
}

} // namespace Common::Webbing

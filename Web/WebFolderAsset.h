#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebAsset.h"

#include <boost/shared_ptr.hpp>

#include <list>

namespace Common::Webbing {

// A synchronised folder: a source folder on disk (SourceFolderAbsolute, which may hold
// a "$(" path variable) whose files, chosen by include and exclude rules and
// optionally with its subfolders, the host publishes to DestinationFolderRelative.
// The rules, the destination and the subfolder switch are kept in the settings XML
// (element "items" beside "base"). Store announces itself to the dependency manager
// and writes the row in one transaction; Delete touches no file.
// Errors: as WebAsset. Single-threaded.
class KTWEB_API WebFolderAsset : public WebAsset {
public:
    // One include or exclude rule: a substring or a regular expression matched against
    // the lower-cased full path of a file.
    class KTWEB_API IncludeExcludeItem {
    public:
        enum MatchKindEnum {
            MatchKindSubstring = 0,
            MatchKindRegex = 1,
        };

        CString Value;
        long MatchKind = MatchKindSubstring;
        CString RegexFlags;
    };
    using ItemPtr = boost::shared_ptr<IncludeExcludeItem>;
    using ItemList = std::list<ItemPtr>;

    explicit WebFolderAsset(WebProject* const web);
    WebFolderAsset(const WebFolderAsset& other);
    WebFolderAsset& operator=(const WebFolderAsset& other);
    ~WebFolderAsset() override;

    void Store() override;
    // The common columns, then SourceFolderAbsolute, in the row opened by the caller.
    void Store(Kavo::Data::DataRecordset& recordset) override;
    void Delete() override;
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    // Clears the asset, the rules, both folders and the subfolder switch.
    void Reset() override;

    const CString& get_SourceFolderAbsolute() const { return m_sourceFolderAbsolute; }
    void put_SourceFolderAbsolute(const CString& folder) { m_sourceFolderAbsolute = folder; }
    const CString& get_DestinationFolderRelative() const { return m_destinationFolderRelative; }
    void put_DestinationFolderRelative(const CString& folder) { m_destinationFolderRelative = folder; }
    bool get_IncludeSubfolders() const { return m_includeSubfolders; }
    void put_IncludeSubfolders(bool include) { m_includeSubfolders = include; }
    ItemList& get_IncludeItems() { return m_includeItems; }
    const ItemList& get_IncludeItems() const { return m_includeItems; }
    ItemList& get_ExcludeItems() { return m_excludeItems; }
    const ItemList& get_ExcludeItems() const { return m_excludeItems; }

    // 6207, or 6307 when the effective source folder does not exist.
    unsigned int GetDisplayIcon() const override;
    // Column 0: SourceFolderAbsolute, or message 6414 when the effective folder is missing.
    _variant_t GetColumnDisplayText(int column) const override;
    using WebAsset::GetColumnDisplayText;
    // Column 0 by SourceFolderAbsolute, without letter case.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebAsset::CompareColumn;

    // SourceFolderAbsolute, completed by the project and with ".." resolved when it
    // holds a "$(" path variable.
    CString GetEffectiveSourceFolderAbsolute() const;

    // The first rule whose value equals name exactly; null when none.
    ItemPtr FindIncludeItemByName(const CString& name) const;
    ItemPtr FindExcludeItemByName(const CString& name) const;
    void DeleteIncludeItemByName(const CString& name);
    void DeleteExcludeItemByName(const CString& name);

protected:
    // The element "items" with the rules beside "base".
    void OnLoadValues(IXMLDOMNodePtr& node) override;
    void OnStoreValues(IXMLDOMElementPtr& element) const override;

    CString m_sourceFolderAbsolute;
    CString m_destinationFolderRelative;
    bool m_includeSubfolders = false;
    ItemList m_includeItems;
    ItemList m_excludeItems;
};

} // namespace Common::Webbing

#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Kavo/IO/Filename.h"

#include <boost/shared_ptr.hpp>

#include <map>

namespace Kavo::Data {
class DataConnection;
} // namespace Kavo::Data

namespace Common::Webbing {

class WebProject;
class WebAssetCategory;
class WebAssetManager;
class WebDependencyManager;

// One row of the "Asset" table: a file, text, form, image or synchronised folder that
// pages and articles refer to by its object id. The subclasses give each type its
// behaviour; the web project's asset manager makes a plain WebAsset only for a row it
// cannot place (an unknown type, a form without its "Form" row), and that object is
// empty. Object ids are unique over all asset types.
//
// Errors: Validate raises ValidationException 6277 when the object id is taken. Store
// does not validate; it generates a missing object id, replaces one too long for its
// column by a GUID and cuts a name too long for its column. Database and XML failures
// pass through. Single-threaded.
class KTWEB_API WebAsset : public WebEntityBase {
public:
    // Stored in the "Type" column of "Asset" and "AssetCategory".
    enum AssetTypeEnum {
        AssetTypeNone = -1,
        AssetTypeFile = 0,
        AssetTypeText = 1,
        AssetTypeForm = 2,
        AssetTypeImage = 3,
        AssetTypeFolder = 4,
    };
    using BackpackInfoMap = std::map<CString, _variant_t>;

    WebAsset(const WebAsset& other);
    WebAsset& operator=(const WebAsset& other);
    ~WebAsset() override;

    // Writes the row (a new one when empty) through Store(rs), in one write transaction.
    // An asset whose row another writer changed or deleted since this object read it is
    // refused with Kavo::Data::ConcurrencyException (see WebEntityBase).
    void Store() override;
    // Removes the row, a form's "Form" row and the backpack pairs; the object keeps
    // its values. Nothing happens for an empty asset.
    void Delete() override;
    bool IsEmpty() const override { return m_id <= 0; }
    CString Dump(unsigned int indentLevel) const override;
    // Reads "ID" (or "Asset.ID" for rows of AssetFormView) and the common columns,
    // the backpack pairs and the "Settings" XML.
    void Load(Kavo::Data::DataRecordset& recordset) override;
    // Writes the common columns into a row opened for update, updates it, reads the
    // ID back and stores the backpack pairs.
    void Store(Kavo::Data::DataRecordset& recordset) override;
    // Clears everything but Type and LastImportedFilepath.
    void Reset() override;
    using WebEntityBase::Validate;
    // 6277 when another asset has this object id.
    void Validate() override;

    // The asset's category; an empty category when it has none. Never null.
    boost::shared_ptr<WebAssetCategory> GetAssetCategory() const;

    long get_ID() const { return m_id; }
    void put_ID(long id) { m_id = id; }
    AssetTypeEnum get_Type() const { return m_type; }
    void put_Type(AssetTypeEnum type) { m_type = type; }
    const CString& get_Name() const { return m_name; }
    void put_Name(const CString& name) { m_name = name; }
    const CString& get_ObjectID() const { return m_objectID; }
    void put_ObjectID(const CString& objectID) { m_objectID = objectID; }
    long get_CategoryID() const { return m_categoryID; }
    void put_CategoryID(long categoryID) { m_categoryID = categoryID; }
    const CString& get_Description() const { return m_description; }
    void put_Description(const CString& description) { m_description = description; }
    const CString& get_Value() const { return m_value; }
    void put_Value(const CString& value) { m_value = value; }
    const CString& get_Value2() const { return m_value2; }
    void put_Value2(const CString& value) { m_value2 = value; }
    const BackpackInfoMap& get_BackpackInfos() const { return m_backpackInfos; }
    BackpackInfoMap& get_BackpackInfos() { return m_backpackInfos; }
    void put_BackpackInfos(const BackpackInfoMap& values) { m_backpackInfos = values; }
    const Kavo::IO::Filename& get_LastImportedFilepath() const { return m_lastImportedFilepath; }
    void put_LastImportedFilepath(const Kavo::IO::Filename& path) { m_lastImportedFilepath = path; }

protected:
    WebAsset(WebProject* const web, AssetTypeEnum type);
    explicit WebAsset(WebProject* const web);

    // The "base" element with the attribute "lastImportedFilepath".
    void OnLoadValues(IXMLDOMNodePtr& node) override;
    void OnStoreValues(IXMLDOMElementPtr& element) const override;

    // Opens the asset's row for update: by ID, or a new row when empty, or gone while its
    // version is unknown; raises ConcurrencyException for a row changed or gone since read.
    void OpenRowForUpdate(Kavo::Data::DataRecordset& recordset) const;
    // The project's connection and asset manager; Kavo::ApplicationException when the
    // asset has no project or the project no asset manager.
    Kavo::Data::DataConnection& GetConnection() const;
    WebAssetManager& GetAssetManager() const;
    // The host's dependency manager; null when none is installed.
    WebDependencyManager* GetDependencyManager() const;

    // The file measures image and file assets show: the size in bytes (0 for a missing
    // file), the size as message 6221 ("%s kB"), and the last modification (the zero date,
    // 30 December 1899, for a missing file).
    static long MeasureFileSize(const Kavo::IO::Filename& file);
    static CString FormatPrintableFileSize(long bytes);
    static COleDateTime GetFileModificationDate(const Kavo::IO::Filename& file);

    long m_id = 0;
    AssetTypeEnum m_type = AssetTypeNone;
    CString m_name;
    CString m_objectID;
    long m_categoryID = 0;
    CString m_description;
    CString m_value;
    CString m_value2;
    BackpackInfoMap m_backpackInfos;
    Kavo::IO::Filename m_lastImportedFilepath;

    friend class WebAssetManager;
};

} // namespace Common::Webbing

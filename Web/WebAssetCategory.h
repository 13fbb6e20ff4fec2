#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebAsset.h"

namespace Common::Webbing {

class WebProject;

// One row of "AssetCategory": a named group of assets of one type (image categories,
// text categories; text assets in the category named by message 6263, "URL", are the
// project's link assets). Type is not set by the constructors: the creator sets it
// before storing. Deleting a category leaves its assets with their CategoryID.
// Errors: database failures pass through. Single-threaded.
class KTWEB_API WebAssetCategory : public WebEntityBase {
public:
    explicit WebAssetCategory(WebProject* const web);
    // A category loaded for the asset (which is remembered, not owned).
    explicit WebAssetCategory(WebAsset* const asset);
    WebAssetCategory(const WebAssetCategory& other);
    WebAssetCategory& operator=(const WebAssetCategory& other);
    ~WebAssetCategory() override;

    void Store() override;
    void Delete() override;
    bool IsEmpty() const override { return m_id <= 0; }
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
    // Clears ID and Name; Type stays.
    void Reset() override;
    void Validate() override {}
    using WebEntityBase::Validate;

    WebAsset* GetOwnerAsset() const { return m_ownerAsset; }
    long get_ID() const { return m_id; }
    void put_ID(long id) { m_id = id; }
    const CString& get_Name() const { return m_name; }
    void put_Name(const CString& name) { m_name = name; }
    WebAsset::AssetTypeEnum get_Type() const { return m_type; }
    void put_Type(WebAsset::AssetTypeEnum type) { m_type = type; }

private:
    WebAsset* m_ownerAsset = nullptr;
    long m_id = 0;
    CString m_name;
    WebAsset::AssetTypeEnum m_type = WebAsset::AssetTypeNone;
};

} // namespace Common::Webbing

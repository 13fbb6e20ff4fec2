#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebAsset.h"
#include "Web/WebImageImportFormat.h"

namespace Common::Webbing {

// A picture of the web project, kept in the project's images folder under the name in
// Value (Filename); WebAssetManager::GetImageAssetFilePath gives the full path. Its
// settings XML adds the import format and the not-deletable mark beside "base".
// Store announces itself to the dependency manager and writes the row in one
// transaction. Errors: as WebAsset. Single-threaded.
class KTWEB_API WebImageAsset : public WebAsset {
public:
    explicit WebImageAsset(WebProject* const web);
    WebImageAsset(const WebImageAsset& other);
    WebImageAsset& operator=(const WebImageAsset& other);
    ~WebImageAsset() override;

    void Store() override;
    using WebAsset::Store;
    // Refuses an image marked not deletable (Kavo::ApplicationException 6416); removes
    // the row and the image file.
    void Delete() override;
    bool IsEmpty() const override { return WebAsset::IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& recordset) override { WebAsset::Load(recordset); }
    // Clears the asset as WebAsset does and the not-deletable mark; the import format
    // stays.
    void Reset() override;
    void Validate() override { WebAsset::Validate(); }
    using WebAsset::Validate;

    const CString& get_Filename() const { return m_value; }
    void put_Filename(const CString& name) { m_value = name; }
    const WebImageImportFormat& get_ImportFormat() const { return m_importFormat; }
    void put_ImportFormat(const WebImageImportFormat& format) { m_importFormat = format; }
    bool get_IsNotDeletable() const { return m_isNotDeletable; }
    void put_IsNotDeletable(bool notDeletable) { m_isNotDeletable = notDeletable; }

protected:
    // "imageImportFormat" and "extendedImageProperties" beside "base".
    void OnLoadValues(IXMLDOMNodePtr& node) override;
    void OnStoreValues(IXMLDOMElementPtr& element) const override;

    WebImageImportFormat m_importFormat;
    bool m_isNotDeletable = false;
    // Bytes of the file; -1 until measured.
    mutable long m_fileSize = -1;
};

} // namespace Common::Webbing

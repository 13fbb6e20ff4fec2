#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CSize.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebAsset.h"
#include "Web/WebImageImportFormat.h"

#include <boost/shared_ptr.hpp>

namespace Kavo::Drawing::Image {
class Image;
} // namespace Kavo::Drawing::Image

namespace Common::Webbing {

// A picture of the web project, kept in the project's images folder under the name in
// Value (Filename); WebAssetManager::GetImageAssetFilePath gives the full path. Its
// settings XML adds the import format and the not-deletable mark beside "base".
// Store announces itself to the dependency manager and writes the row in one
// transaction.
//
// File operations (ReImport, Scale, Clone) write the new picture into a temporary file
// beside its destination and rename it into place, so a failure leaves the old file
// whole; they refuse (Kavo::IO::IOException) a destination whose real path lies outside
// the project's media folder. Pictures that cannot be read, are damaged or too large
// raise Kavo::Drawing::Image::ImageException naming the file, before any file or row
// changes. Errors otherwise: as WebAsset. Single-threaded.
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

    // Column 0: the name, or message 6261 when the file is missing. "ModifyDate": the
    // file's change date ("YYYY-MM-DD HH:MM:SS").
    _variant_t GetColumnDisplayText(const CString& columnName) const override;
    _variant_t GetColumnDisplayText(int column) const override;
    // 6210, or 6310 when the file is missing.
    unsigned int GetDisplayIcon() const override;
    // Column 0 by name, without letter case.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebAsset::CompareColumn;

    // Reads the image file into image (its header only, see Image).
    void GetImage(Kavo::Drawing::Image::Image& image) const;
    // Width and height from the file's header; (0, 0) when the file does not exist.
    CSize GetSize() const;
    // Bytes of the file, measured once per object (0 when missing).
    long GetFileSize() const { return CalcGetFileSize(); }
    // The size as "%s kB" (6221).
    CString GetPrintableFileSize() const;
    // The file's last modification; the zero date when missing.
    COleDateTime GetFileChangeDate() const;

    // Shrinks the image file in place to fit width x height (0 = free), never enlarging.
    void Scale(unsigned int width, unsigned int height);
    // Replaces the stored asset's file by source: copied unchanged when both have the same
    // extension (compared with letter case) and the import format is empty or keeps the
    // type; otherwise read, limited to the format's maximum width and height (never
    // enlarged) and written in the asset file's own type. Then LastImportedFilepath is
    // source and the asset is stored. Does nothing for an asset not yet stored.
    void ReImport(const Kavo::IO::Filename& source);
    // A stored copy of this asset whose file is this picture fitted into width x height,
    // in the images folder under a name no file uses ("photo_01.jpg"); the copy's name is
    // that file name and its object id a free one made from it. On failure nothing of the
    // copy is left.
    boost::shared_ptr<WebImageAsset> Clone(unsigned int width, unsigned int height) const;

    const CString& get_Filename() const { return m_value; }
    void put_Filename(const CString& name) { m_value = name; }
    const WebImageImportFormat& get_ImportFormat() const { return m_importFormat; }
    void put_ImportFormat(const WebImageImportFormat& format) { m_importFormat = format; }
    bool get_IsNotDeletable() const { return m_isNotDeletable; }
    void put_IsNotDeletable(bool notDeletable) { m_isNotDeletable = notDeletable; }

protected:
    long CalcGetFileSize() const;
    // The image file's path, its folders' symbolic links resolved; raises when it lies
    // outside the project's media folder.
    Kavo::IO::Filename GetWritableFilePath(const char* operation) const;

    // "imageImportFormat" and "extendedImageProperties" beside "base".
    void OnLoadValues(IXMLDOMNodePtr& node) override;
    void OnStoreValues(IXMLDOMElementPtr& element) const override;

    WebImageImportFormat m_importFormat;
    bool m_isNotDeletable = false;
    // Bytes of the file; -1 until measured.
    mutable long m_fileSize = -1;
};

} // namespace Common::Webbing

/*
 * Manages an image asset. WebAsset handles the database row, the picture lives in a file whose
 * path the asset manager derives, and extra settings travel as XML child elements. Scale, ReImport
 * and Clone resolve a writable real path first and afterwards set the cached file size back to -1,
 * the marker CalcGetFileSize reads as not yet measured. Store and Delete run the dependency
 * manager's checks around the database work, and the flag read from isNotDeletable blocks
 * deletion.
 */
#include "Web/WebImageAsset.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/FileHelper.h"
#include "Kavo/Drawing/Image/Image.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebAssetManager.h"
#include "Web/WebDependencyManager.h"

namespace Common::Webbing {

// Qualified so this class's Reset runs during construction and sets the own members before first
// use.
WebImageAsset::WebImageAsset(WebProject* const web) : WebAsset(web, AssetTypeImage) { WebImageAsset::Reset(); }
WebImageAsset::WebImageAsset(const WebImageAsset& other) = default;
WebImageAsset& WebImageAsset::operator=(const WebImageAsset& other) = default;
WebImageAsset::~WebImageAsset() = default;

void WebImageAsset::Reset() {
    m_fileSize = -1;
    m_isNotDeletable = false;
    WebAsset::Reset();
}

void WebImageAsset::Store() {
    WebDependencyManager* const dependencies = GetDependencyManager();
    // Dependencies are checked before the transaction and again after the row is written. The
    // commit comes last, so a throw from the row update or from the second check leaves the
    // transaction uncommitted.
    if (dependencies) dependencies->CheckDependencies(this, true, false);
    StoreTransaction transaction(*this, GetConnection(), &m_id);
    Kavo::Data::DataRecordset row;
    OpenRowForUpdate(row);
    WebAsset::Store(row);
    if (dependencies) dependencies->CheckDependencies(this, false, false);
    transaction.Commit();
}

void WebImageAsset::Delete() {
    // The flag is tested before IsEmpty, so a protected asset raises even when it is empty.
    if (m_isNotDeletable) RaiseMessage<Kavo::ApplicationException>(KtCommonWebTemplate::Resources::IDS_IMAGE_NOT_DELETABLE);
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    const Kavo::IO::Filename file = GetAssetManager().GetImageAssetFilePath(this);
    // Checked before the row goes: a refusal leaves the asset as it was.
    const Kavo::IO::Filename realFile =
        file.FileExists() ? GetAssetManager().GetRealMediaPath(file, false, "delete the file") : Kavo::IO::Filename();
    WebAsset::Delete();
    // The file is removed only after the base deletion has returned, and only if it existed when
    // its path was resolved; otherwise realFile stays empty.
    if (!realFile.IsEmpty()) realFile.DeleteFile();
}

void WebImageAsset::OnLoadValues(IXMLDOMNodePtr& node) {
    WebAsset::OnLoadValues(node);
    // A missing "imageImportFormat" node leaves m_importFormat as it was.
    IXMLDOMNodePtr format = node.SelectSingleNode("imageImportFormat");
    if (format) m_importFormat.ReadFromXmlNode(format);
    const IXMLDOMNodePtr properties = node.SelectSingleNode("extendedImageProperties");
    if (properties) {
        // The flag is reset only when the properties node exists. Without the node it keeps its
        // value; without the attribute it becomes false.
        m_isNotDeletable = false;
        if (properties.HasAttribute("isNotDeletable"))
            m_isNotDeletable = Kavo::Convert::ToBoolean(_variant_t(properties.GetAttributeText("isNotDeletable")));
    }
}

void WebImageAsset::OnStoreValues(IXMLDOMElementPtr& element) const {
    WebAsset::OnStoreValues(element);
    // Both child elements are written every time, so a stored asset carries them when it is loaded
    // back.
    const IXMLDOMDocumentPtr document = element.GetOwnerDocument();
    IXMLDOMElementPtr format = document.CreateElement("imageImportFormat");
    m_importFormat.SaveToXmlNode(format);
    element.AppendChild(format);
    IXMLDOMElementPtr properties = document.CreateElement("extendedImageProperties");
    properties.SetAttribute("isNotDeletable", Kavo::Convert::ToBString(m_isNotDeletable));
    element.AppendChild(properties);
}

Kavo::IO::Filename WebImageAsset::GetWritableFilePath(const char* operation) const {
    const Kavo::IO::Filename file = GetAssetManager().GetImageAssetFilePath(this);
    // Refuses an asset without a file name and quotes the operation: Scale passes "scale the
    // image", giving "Cannot scale the image of the image asset ...". The same text goes on to
    // GetRealMediaPath.
    if (get_Filename().IsEmpty() || file.GetNameAndExt().IsEmpty())
        throw Kavo::ApplicationException("Cannot %s of the image asset '%s': it has no file name.", operation, m_name);
    return GetAssetManager().GetRealMediaPath(file, false, operation);
}

void WebImageAsset::GetImage(Kavo::Drawing::Image::Image& image) const {
    image.Read(GetAssetManager().GetImageAssetFilePath(this));
}

CSize WebImageAsset::GetSize() const {
    const Kavo::IO::Filename file = GetAssetManager().GetImageAssetFilePath(this);
    // A missing file gives 0 by 0 rather than an error.
    if (!file.FileExists()) return CSize(0, 0);
    Kavo::Drawing::Image::Image image;
    image.Read(file);
    return CSize(static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()));
}

long WebImageAsset::CalcGetFileSize() const {
    // The size is measured on the first call after construction or after a change, then kept; the
    // member must be mutable for this const method to write it.
    if (m_fileSize == -1) m_fileSize = MeasureFileSize(GetAssetManager().GetImageAssetFilePath(this));
    return m_fileSize;
}

CString WebImageAsset::GetPrintableFileSize() const { return FormatPrintableFileSize(GetFileSize()); }

COleDateTime WebImageAsset::GetFileChangeDate() const {
    return GetFileModificationDate(GetAssetManager().GetImageAssetFilePath(this));
}

void WebImageAsset::Scale(unsigned int width, unsigned int height) {
    const Kavo::IO::Filename file = GetWritableFilePath("scale the image");
    Kavo::Drawing::Image::Image image;
    image.Read(file);
    image.Scale(width, height);
    image.Write(file); // through a temporary file beside it
    m_fileSize = -1;   // changed by this object, so measured anew
}

void WebImageAsset::ReImport(const Kavo::IO::Filename& source) {
    if (IsEmpty()) return;
    const Kavo::IO::Filename file = GetWritableFilePath("re-import the image");
    Kavo::Drawing::Image::Image image;
    image.Read(source); // a file that is no picture, or too large, stops here
    // The type is kept when no import format is set or when the format says to keep it.
    const bool keepType = m_importFormat.IsEmpty() || m_importFormat.DstType == WebImageImportFormat::ImageDstTypeKeep;
    // With the same extension, the verified source is copied as a file instead of being written
    // anew.
    if (keepType && source.GetExt() == file.GetExt()) {
        image.Verify(); // a damaged picture must not be copied as it is
        FileHelper::CopyFile(source, file, false);
    } else {
        // std::min only ever shrinks a side. Width 1200 with MaxWidth 800 gives Scale(800, 0),
        // while width 600 stays 600; a side without a limit passes 0.
        const auto limit = [](unsigned int size, unsigned int max) { return std::min(size, max); };
        if (m_importFormat.SetMaxWidth || m_importFormat.SetMaxHeight)
            image.Scale(m_importFormat.SetMaxWidth ? limit(image.GetWidth(), m_importFormat.MaxWidth) : 0,
                        m_importFormat.SetMaxHeight ? limit(image.GetHeight(), m_importFormat.MaxHeight) : 0);
        image.Write(file);
    }
    // The size is measured anew, the source is recorded, and Store writes the row and runs the
    // dependency checks.
    m_fileSize = -1;
    m_lastImportedFilepath = source;
    Store();
}

boost::shared_ptr<WebImageAsset> WebImageAsset::Clone(unsigned int width, unsigned int height) const {
    const Kavo::IO::Filename source = GetAssetManager().GetImageAssetFilePath(this);
    boost::shared_ptr<WebImageAsset> copy(new WebImageAsset(*this));
    // The id, row version and size cache are cleared, so the copy is not tied to this asset's row.
    copy->m_id = 0;
    copy->m_rowVersion = NoRowVersion;
    copy->m_fileSize = -1;
    copy->ResetUnique();

    Kavo::Drawing::Image::Image image;
    image.Read(source);
    image.Scale(width, height);
    // The scaled copy goes into the source's own folder, under a name that
    // GenerateUniqueDstFilePath picks there.
    const Kavo::IO::Filename folder = source.GetDriveAndDir(Kavo::IO::Filename::WithoutBackslash);
    const Kavo::IO::Filename destination = GetAssetManager().GetRealMediaPath(
        FileHelper::GenerateUniqueDstFilePath(source, folder, source.GetNameAndExt()), false, "write the copy of the image");
    try {
        image.Write(destination);
        const CString name = destination.GetNameAndExt();
        copy->m_name = name;
        copy->m_value = name;
        // The valid form of the name when it is free, as the asset manager makes object ids.
        copy->m_objectID = GetAssetManager().GenerateAssetObjectID(name, 0);
        copy->Store();
    } catch (...) {
        destination.DeleteFile();
        throw;
    }
    return copy;
}

_variant_t WebImageAsset::GetColumnDisplayText(int column) const {
    // Column 0 shows the name when the file exists and a not-found message otherwise.
    if (column != 0) return WebAsset::GetColumnDisplayText(column);
    if (GetAssetManager().GetImageAssetFilePath(this).FileExists()) return _variant_t(m_name);
    return _variant_t(Kavo::Exception::Format(KtCommonWebTemplate::Resources::IDS_IMAGE_FILE_NOT_FOUND, m_name));
}

_variant_t WebImageAsset::GetColumnDisplayText(const CString& columnName) const {
    // ModifyDate shows the file's change date instead of the base value.
    if (columnName == "ModifyDate") return _variant_t(GetFileChangeDate().Format());
    return WebAsset::GetColumnDisplayText(columnName);
}

unsigned int WebImageAsset::GetDisplayIcon() const {
    return GetAssetManager().GetImageAssetFilePath(this).FileExists() ? KtCommonWebTemplate::Resources::IDI_IMAGE_ASSET
                                                                      : KtCommonWebTemplate::Resources::IDI_IMAGE_ASSET_NOT_FOUND;
}

int WebImageAsset::CompareColumn(EntityDisplayBase* const other, int column) const {
    // Column 0 between two image assets compares names ignoring case; every other pairing goes to
    // the base.
    if (const auto* image = dynamic_cast<const WebImageAsset*>(other); image && column == 0)
        return m_name.CompareNoCase(image->m_name);
    return WebAsset::CompareColumn(other, column);
}

CString WebImageAsset::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebAsset::Dump(indentLevel));
    text << "IsNotDeletable = " << (m_isNotDeletable ? 1 : 0) << "\n";
    text << "Filename = " << m_value << "\n";
    return text.ToString();
}

} // namespace Common::Webbing

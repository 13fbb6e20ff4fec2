/*
 * Keeps a file asset as a row of the asset table and ties that row to a file on disk, whose path
 * comes from WebAssetManager. The file name is written to Value and the user's folder label to
 * Value2, next to the source folder columns. Store announces the asset to the dependency manager
 * before and after writing the row, all inside one transaction. Delete announces the deletion,
 * removes the row and then the project's own copy of the file, and ReImport copies a new source
 * over that copy and stores again. The size is measured lazily and cached in m_fileSize; Load,
 * Reset and ReImport set it back to -1.
 */
#include "Web/WebFileAsset.h"

#include "Kavo/Core/FileHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebAssetManager.h"
#include "Web/WebDependencyManager.h"

namespace Common::Webbing {

WebFileAsset::WebFileAsset(WebProject* const web) : WebAsset(web, AssetTypeFile) { WebFileAsset::Reset(); }
WebFileAsset::WebFileAsset(const WebFileAsset& other) = default;
WebFileAsset& WebFileAsset::operator=(const WebFileAsset& other) = default;
WebFileAsset::~WebFileAsset() = default;

void WebFileAsset::Reset() {
    WebAsset::Reset();
    m_folder.Empty();
    m_sourceFolderAbsolute.Empty();
    // -1 means not measured yet, so the next GetFileSize reads the size from disk.
    m_fileSize = -1;
    m_type = AssetTypeFile;
    m_isDynamicallyLinked = false;
}

void WebFileAsset::Load(Kavo::Data::DataRecordset& row) {
    WebAsset::Load(row);
    m_folder = row.GetText("Value2");
    m_sourceFolderRelative = row.GetText("SourceFolderRelative");
    m_isDynamicallyLinked = row.GetBool("IsDynamicallyLinked");
    m_sourceFolderAbsolute = row.GetText("SourceFolderAbsolute");
    // A cached size would belong to the file named before this row was loaded, so it is dropped.
    m_fileSize = -1;
}

void WebFileAsset::Store(Kavo::Data::DataRecordset& row) {
    WebAsset::Store(row);
    row["Value"] = m_value;
    row["Value2"] = m_folder;
    row["SourceFolderRelative"] = m_sourceFolderRelative;
    row["IsDynamicallyLinked"] = m_isDynamicallyLinked;
    row["SourceFolderAbsolute"] = m_sourceFolderAbsolute;
    // Update runs here, so the row is already written when the parameterless Store makes its
    // second announcement (before false).
    row.Update();
}

void WebFileAsset::Store() {
    WebDependencyManager* const dependencies = GetDependencyManager();
    if (dependencies) dependencies->CheckDependencies(this, true, false);
    // The first announcement runs before the transaction opens, so a check that throws leaves the
    // database untouched. The commit comes after the second announcement, so a throw there leaves
    // the written row uncommitted.
    StoreTransaction transaction(*this, GetConnection(), &m_id);
    Kavo::Data::DataRecordset row;
    OpenRowForUpdate(row);
    Store(row);
    if (dependencies) dependencies->CheckDependencies(this, false, false);
    transaction.Commit();
}

void WebFileAsset::Delete() {
    // An asset that was never stored has no row and no file of its own, so nothing is announced or
    // deleted.
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    // The path is taken while the row still names the asset's folder.
    const Kavo::IO::Filename file = GetAssetManager().GetFileAssetFilePath(this);
    // A dynamically linked file belongs to the user's folder, not to the project. The
    // real path is checked before the row goes: a refusal leaves the asset as it was.
    const bool ownFile = !m_isDynamicallyLinked && file.FileExists();
    const Kavo::IO::Filename realFile =
        ownFile ? GetAssetManager().GetRealMediaPath(file, false, "delete the file") : Kavo::IO::Filename();
    // The row goes first and the file after it: if deleting the row throws, the file is still on
    // disk. realFile is empty for a linked asset or a missing file, so those keep their files.
    WebAsset::Delete();
    if (!realFile.IsEmpty()) realFile.DeleteFile();
}

void WebFileAsset::ReImport(const Kavo::IO::Filename& source) {
    // A linked asset's file sits in the user's folder, so it is left alone just like an unstored
    // asset.
    if (IsEmpty() || m_isDynamicallyLinked) return;
    const Kavo::IO::Filename file =
        GetAssetManager().GetRealMediaPath(GetAssetManager().GetFileAssetFilePath(this), false, "re-import the file");
    // The copy happens before Store, so a failed copy changes neither the row nor
    // m_lastImportedFilepath.
    FileHelper::CopyFile(source, file, false);
    m_fileSize = -1; // changed by this object, so measured anew
    m_lastImportedFilepath = source;
    Store();
}

long WebFileAsset::CalcGetFileSize() const {
    // Example: a 4,096-byte file is measured on the first call. Later calls return 4096 without
    // reading the disk, even if the file changes, until Load, Reset or ReImport clears the cache.
    if (m_fileSize == -1) m_fileSize = MeasureFileSize(GetAssetManager().GetFileAssetFilePath(this));
    return m_fileSize;
}

CString WebFileAsset::GetPrintableFileSize() const { return FormatPrintableFileSize(GetFileSize()); }

COleDateTime WebFileAsset::GetFileChangeDate() const {
    return GetFileModificationDate(GetAssetManager().GetFileAssetFilePath(this));
}

unsigned int WebFileAsset::GetDisplayIcon() const {
    using namespace KtCommonWebTemplate::Resources;
    // Existence is checked first, so a missing linked file shows the not-found icon and not the
    // dynamic one.
    if (!GetAssetManager().GetFileAssetFilePath(this).FileExists()) return IDI_FILE_ASSET_NOT_FOUND;
    return m_isDynamicallyLinked ? IDI_FILE_ASSET_DYNAMIC : IDI_FILE_ASSET;
}

_variant_t WebFileAsset::GetColumnDisplayText(int column) const {
    switch (column) {
    case 0:
        if (GetAssetManager().GetFileAssetFilePath(this).FileExists()) return _variant_t(m_name);
        return _variant_t(Kavo::Exception::Format(KtCommonWebTemplate::Resources::IDS_FILE_NOT_FOUND, m_name));
    case 1: return _variant_t(GetPrintableFileSize());
    case 2: return _variant_t(Kavo::IO::Filename(m_value).GetExt());
    case 3: return _variant_t(GetFileChangeDate().Format());
    default: return WebAsset::GetColumnDisplayText(column);
    }
}

_variant_t WebFileAsset::GetColumnDisplayText(const CString& columnName) const {
    if (columnName == "ModifyDate") return _variant_t(GetFileChangeDate().Format());
    return WebAsset::GetColumnDisplayText(columnName);
}

int WebFileAsset::CompareColumn(EntityDisplayBase* const other, int column) const {
    // Only column 0 between two file assets compares file names. Any other column, or another kind
    // of entity, goes to the base comparison. Example: "Report.PDF" and "report.pdf" compare
    // equal.
    if (const auto* file = dynamic_cast<const WebFileAsset*>(other); file && column == 0)
        return m_value.CompareNoCase(file->m_value);
    return WebAsset::CompareColumn(other, column);
}

CString WebFileAsset::GetPrintableRelativeFolderPath() const {
    CString folder = m_sourceFolderRelative;
    folder.Replace('\\', '/');
    // Replace returns how many replacements it made, so the loop repeats until no "//" is left.
    // Example: "\\docs\\\\img\\" becomes "/docs//img/", then "/docs/img/", and Trim gives
    // "docs/img".
    while (folder.Replace("//", "/") > 0) {
    }
    folder.Trim('/');
    return folder;
}

CString WebFileAsset::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebAsset::Dump(indentLevel));
    text << "Folder = " << m_folder << "\n";
    text << "Filename = " << m_value << "\n";
    text << "SourceFolderRelative = " << m_sourceFolderRelative << "\n";
    text << "SourceFolderAbsolute = " << m_sourceFolderAbsolute << "\n";
    text << "IsDynamicallyLinked = " << (m_isDynamicallyLinked ? 1 : 0) << "\n";
    return text.ToString();
}

} // namespace Common::Webbing

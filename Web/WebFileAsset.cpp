#include "Web/WebFileAsset.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Text/StringBuilder.h"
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
    m_fileSize = -1;
}

void WebFileAsset::Store(Kavo::Data::DataRecordset& row) {
    WebAsset::Store(row);
    row["Value"] = m_value;
    row["Value2"] = m_folder;
    row["SourceFolderRelative"] = m_sourceFolderRelative;
    row["IsDynamicallyLinked"] = m_isDynamicallyLinked;
    row["SourceFolderAbsolute"] = m_sourceFolderAbsolute;
    row.Update();
}

void WebFileAsset::Store() {
    WebDependencyManager* const dependencies = GetDependencyManager();
    if (dependencies) dependencies->CheckDependencies(this, true, false);
    StoreTransaction transaction(*this, GetConnection(), &m_id);
    Kavo::Data::DataRecordset row;
    OpenRowForUpdate(row);
    Store(row);
    if (dependencies) dependencies->CheckDependencies(this, false, false);
    transaction.Commit();
}

void WebFileAsset::Delete() {
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    // The path is taken while the row still names the asset's folder.
    const Kavo::IO::Filename file = GetAssetManager().GetFileAssetFilePath(this);
    // A dynamically linked file belongs to the user's folder, not to the project. The
    // real path is checked before the row goes: a refusal leaves the asset as it was.
    const bool ownFile = !m_isDynamicallyLinked && file.FileExists();
    const Kavo::IO::Filename realFile =
        ownFile ? GetAssetManager().GetRealMediaPath(file, false, "delete the file") : Kavo::IO::Filename();
    WebAsset::Delete();
    if (!realFile.IsEmpty()) realFile.DeleteFile();
}

CString WebFileAsset::GetPrintableRelativeFolderPath() const {
    CString folder = m_sourceFolderRelative;
    folder.Replace('\\', '/');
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

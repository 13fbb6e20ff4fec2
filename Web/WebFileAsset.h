#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebAsset.h"

namespace Common::Webbing {

// A downloadable file of the web project. Its name with extension is Value (Filename).
// The file lies in the project's files folder, in SourceFolderRelative below it, or,
// when dynamically linked, stays in SourceFolderAbsolute outside the project
// (WebAssetManager::GetFileAssetFilePath gives the full path).
// Store announces itself to the dependency manager and writes the row in one
// transaction; Delete removes the row and, unless dynamically linked, the file (it
// refuses, changing nothing, when the file's real path lies outside the media folder).
// Errors: as WebAsset; file failures pass through as Kavo::IO::IOException.
// Single-threaded.
class KTWEB_API WebFileAsset : public WebAsset {
public:
    explicit WebFileAsset(WebProject* const web);
    WebFileAsset(const WebFileAsset& other);
    WebFileAsset& operator=(const WebFileAsset& other);
    ~WebFileAsset() override;

    void Store() override;
    // The common columns, then the file's own ones, in the row opened by the caller.
    void Store(Kavo::Data::DataRecordset& recordset) override;
    void Delete() override;
    bool IsEmpty() const override { return WebAsset::IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    // Clears the asset as WebAsset does, and Folder, SourceFolderAbsolute and the
    // dynamic link; SourceFolderRelative stays.
    void Reset() override;
    void Validate() override { WebAsset::Validate(); }
    using WebAsset::Validate;

    // 6308 when the file is missing, else 6304 for a dynamically linked file, 6206 for others.
    unsigned int GetDisplayIcon() const override;
    // 0: the name, or message 6222 when the file is missing; 1: the printable size;
    // 2: the extension of the file name; 3 and "ModifyDate": the change date
    // ("YYYY-MM-DD HH:MM:SS").
    _variant_t GetColumnDisplayText(int column) const override;
    _variant_t GetColumnDisplayText(const CString& columnName) const override;
    // Column 0 by file name, without letter case.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebAsset::CompareColumn;

    // Copies source over the asset's file and stores the asset with source as its last
    // imported path. Does nothing for an asset not yet stored or dynamically linked: a
    // file outside the project is never overwritten. Raises Kavo::IO::IOException (the
    // file unchanged) when the copy fails or the file's real path lies outside the
    // project's media folder.
    void ReImport(const Kavo::IO::Filename& source);
    // Bytes of the file, measured once per object (0 when missing).
    long GetFileSize() const { return CalcGetFileSize(); }
    // The size as "%s kB" (6221).
    CString GetPrintableFileSize() const;
    // The file's last modification; the zero date when missing.
    COleDateTime GetFileChangeDate() const;

    const CString& get_Filename() const { return m_value; }
    void put_Filename(const CString& name) { m_value = name; }
    // The folder label the user entered (the "Value2" column).
    const CString& get_Folder() const { return m_folder; }
    void put_Folder(const CString& folder) { m_folder = folder; }
    const CString& get_SourceFolderRelative() const { return m_sourceFolderRelative; }
    void put_SourceFolderRelative(const CString& folder) { m_sourceFolderRelative = folder; }
    bool get_IsDynamicallyLinked() const { return m_isDynamicallyLinked; }
    void put_IsDynamicallyLinked(bool linked) { m_isDynamicallyLinked = linked; }
    const CString& get_SourceFolderAbsolute() const { return m_sourceFolderAbsolute; }
    void put_SourceFolderAbsolute(const CString& folder) { m_sourceFolderAbsolute = folder; }
    // SourceFolderRelative with "/" separators and no separator at either end.
    CString GetPrintableRelativeFolderPath() const;

protected:
    long CalcGetFileSize() const;

    CString m_folder;
    CString m_sourceFolderRelative;
    bool m_isDynamicallyLinked = false;
    CString m_sourceFolderAbsolute;
    // Bytes of the file; -1 until measured.
    mutable long m_fileSize = -1;
};

} // namespace Common::Webbing

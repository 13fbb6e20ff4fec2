#include "Common/WebEntityBase.h"

#include "Framework/COleDateTime.h"
#include "Framework/FileFind.h"
#include "Kavo/Core/ShellLink.h"
#include "Kavo/IO/Filename.h"

#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

void SetModifiedNow(WebProject* web) {
    if (web) web->put_ModifyDate(COleDateTime::GetCurrentTime());
}

CString ComparableFolder(const CString& path) {
    Kavo::IO::Filename folder(path);
    folder.SetBackslash(false);
    CString text = folder.GetPath();
    text.MakeLower();
    return text;
}

void ScanForWebs(std::vector<CString>& list, const Kavo::IO::Filename& folder, int depth) {
    if (depth > 1) return;
    CFileFind finder;
    Kavo::IO::Filename pattern(folder);
    pattern.SetBackslash(true);
    bool more = finder.FindFile(pattern + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        const CString entry = finder.GetFilePath();
        if (finder.IsSymbolicLink()) {
            // A link stands for a shell link: followed, never listed itself.
            if (finder.IsDirectory()) ScanForWebs(list, Kavo::IO::Filename(entry), depth + 1);
            continue;
        }
        if (!finder.IsDirectory()) {
            CString ext = Kavo::IO::Filename(entry).GetExt();
            if (ext.MakeLower() == ".lnk") {
                ShellLink link;
                if (link.Load(Kavo::IO::Filename(entry)) && link.GetPath().DirectoryExists())
                    ScanForWebs(list, link.GetPath(), depth + 1);
            }
            continue;
        }
        const bool candidate = WebManagerBase::IsValidWebPath(entry, nullptr);
        ScanForWebs(list, Kavo::IO::Filename(entry), depth + 1);
        if (!candidate) continue;
        const CString key = ComparableFolder(entry);
        const CString keyWeb = key + "/web";
        bool known = false;
        for (const CString& listed : list) {
            const CString other = ComparableFolder(listed);
            if (other == key || other == keyWeb) {
                known = true;
                break;
            }
        }
        if (!known) list.push_back(entry);
    }
}

} // namespace

void WebEntityBase::MarkWebAsModified() { SetModifiedNow(m_web); }
void WebManagerBase::MarkWebAsModified() { SetModifiedNow(m_web); }

bool WebManagerBase::IsValidWebPath(const CString& path, CString* const databasePath) {
    try {
        Kavo::IO::Filename folder(path);
        if (folder.IsEmpty() || !folder.DirectoryExists()) return false;
        for (const char* name : {"web.mdb", "Web/web.mdb"}) {
            const Kavo::IO::Filename database = Kavo::IO::Filename::FindChildNoCase(folder, name);
            if (!database.IsEmpty() && database.FileExists()) {
                if (databasePath) *databasePath = database.GetPath();
                return true;
            }
        }
    } catch (...) {
        // A path we cannot examine is no web project.
    }
    return false;
}

CString WebManagerBase::MakeValidWebDatabasePath(const CString& path) {
    try {
        Kavo::IO::Filename folder(path);
        if (folder.FileExists()) folder = folder.GetDriveAndDir();
        CString database;
        if (IsValidWebPath(folder.GetPath(), &database)) return database;
    } catch (...) {
    }
    return CString();
}

void WebManagerBase::GetOpenableWebsPathList(std::vector<CString>& list, const CString& folder) {
    ScanForWebs(list, Kavo::IO::Filename(folder), 0);
}

} // namespace Common::Webbing

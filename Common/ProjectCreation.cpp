/*
 * Lays out a new project folder. It refuses a folder that already holds a project, makes the
 * folder, creates the database through Kavo::Data::Schema, then makes the media folders. Each
 * folder actually made is recorded in the Result.
 */
#include "Common/ProjectCreation.h"

#include "Kavo/Data/Schema.h"
#include "Kavo/Exception.h"
#include "Kavo/IO/Filename.h"

namespace Common {
namespace {

using Kavo::IO::Filename;

// A folder that already exists is neither made nor recorded, so CreatedFolders lists only new
// folders.
void MakeFolder(const Filename& folder, ProjectCreation::Result& result) {
    if (folder.DirectoryExists()) return;
    folder.CreateDirectory(true);
    result.CreatedFolders.push_back(folder.GetPath());
}

// An empty path is refused before anything touches the disk.
Filename ProjectFolder(const CString& folder) {
    if (folder.IsEmpty()) throw Kavo::ApplicationException("No project folder was given.");
    return Filename(folder).SetBackslash(false);
}

} // namespace

ProjectCreation::Result ProjectCreation::CreateWebProject(const CString& folder) {
    const Filename base = ProjectFolder(folder);
    // Any of the four names, in any letter case, refuses the folder before anything is created.
    for (const char* existing : {"web.mdb", "web.server", "Web/web.mdb", "Web/web.server"})
        if (!Filename::FindChildNoCase(base, existing).IsEmpty())
            throw Kavo::ApplicationException("The folder '%s' already holds a web project.", base.GetPath());
    Result result;
    result.Folder = base.GetPath();
    MakeFolder(base, result);
    result.DatabaseFile = base.Combine("web.mdb").GetPath();
    Kavo::Data::Schema::CreateWebDatabase(result.DatabaseFile);
    const Filename media = base.Combine("media");
    MakeFolder(media, result);
    MakeFolder(media.Combine("images"), result);
    MakeFolder(media.Combine("files"), result);
    return result;
}

// The case-insensitive check for "template.mdb" also catches an existing "Template.mdb", the name
// this method creates.
ProjectCreation::Result ProjectCreation::CreateTemplateProject(const CString& folder) {
    const Filename base = ProjectFolder(folder);
    if (!Filename::FindChildNoCase(base, "template.mdb").IsEmpty())
        throw Kavo::ApplicationException("The folder '%s' already holds a template project.", base.GetPath());
    Result result;
    result.Folder = base.GetPath();
    MakeFolder(base, result);
    result.DatabaseFile = base.Combine("Template.mdb").GetPath();
    Kavo::Data::Schema::CreateTemplateDatabase(result.DatabaseFile);
    MakeFolder(base.Combine("templates"), result);
    MakeFolder(base.Combine("_media"), result);
    return result;
}

} // namespace Common

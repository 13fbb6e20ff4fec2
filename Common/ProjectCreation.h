#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <vector>

namespace Common {

// Makes new, empty project folders that the web and template project classes open.
// Stateless; safe from any thread for different folders.
class KTWEB_API ProjectCreation {
public:
    struct Result {
        CString Folder;                      // the project folder
        CString DatabaseFile;                // the new project database
        std::vector<CString> CreatedFolders; // folders made, in creation order
    };

    // An empty web project in folder (made with its missing parents): the database
    // "web.mdb" with every table and no rows, and the media folders "media",
    // "media/images" and "media/files". Nothing else is needed: the output goes to the
    // project folder until the settings name another folder, and the "Temp" folder next
    // to the project is made when an open project first needs a temporary folder.
    // Raises Kavo::ApplicationException when the folder already holds a web project
    // ("web.mdb" or "Web/web.mdb" in any letter case), Kavo::IO::IOException when a
    // folder cannot be made and Kavo::Data::DatabaseException when the database cannot.
    static Result CreateWebProject(const CString& folder);

    // An empty template project in folder: the database "Template.mdb" with every table
    // and no rows, the folder "templates" for the page template files and the folder
    // "_media" for the design's media. Raises as CreateWebProject does, when the folder
    // already holds "template.mdb" in any letter case.
    static Result CreateTemplateProject(const CString& folder);
};

} // namespace Common

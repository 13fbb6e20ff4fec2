#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/Export.h"

namespace Common::Webbing {

class WebProjectFolder;

// Counts and dates of one project folder, taken once when constructed. Every row whose
// ProjectFolderID is the folder's counts.
class KTWEB_API WebStatisticsProjectFolder {
public:
    explicit WebStatisticsProjectFolder(WebProjectFolder* const folder);

    WebProjectFolder* GetProjectFolder() const { return folder; }

    unsigned int PageCount;
    unsigned int ActivePageCount;
    unsigned int InactivePageCount;
    COleDateTime BuildDate;
    COleDateTime PublishDate;

private:
    WebProjectFolder* folder;
};

} // namespace Common::Webbing

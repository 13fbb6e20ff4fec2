/*
 * Fills one project folder's page counts through WebStatisticsProject::CountRows on the folder's
 * web, each filtered by the folder's ID, and takes the build and publish dates from the folder
 * itself.
 */
#include "Web/WebStatisticsProjectFolder.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebStatisticsProject.h"

namespace Common::Webbing {

WebStatisticsProjectFolder::WebStatisticsProjectFolder(WebProjectFolder* const folder) : folder(folder) {
    WebProject* web = folder->GetWeb();
    PageCount = WebStatisticsProject::CountRows(web, "SELECT COUNT(*) FROM [Page] WHERE [ProjectFolderID]=%d", folder->ID);
    ActivePageCount = WebStatisticsProject::CountRows(web, "SELECT COUNT(*) FROM [Page] WHERE [Active]=TRUE AND [ProjectFolderID]=%d", folder->ID);
    // The difference of the two counts, so active plus inactive gives PageCount.
    InactivePageCount = PageCount - ActivePageCount;
    BuildDate = folder->get_BuildDate();
    PublishDate = folder->get_PublishDate();
}

} // namespace Common::Webbing

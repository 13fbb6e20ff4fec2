#include "Web/WebStatisticsProjectFolder.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"

namespace Common::Webbing {
namespace {

unsigned int Count(WebProject* web, const char* sql, long value) {
    CString text;
    text.Format(sql, value);
    Kavo::Data::DataRecordset row = web->Settings.get_Connection().Execute(text);
    if (row.Eof() || row[0].IsNull()) return 0;
    return Kavo::Convert::ToUInt(row[0]);
}

} // namespace

WebStatisticsProjectFolder::WebStatisticsProjectFolder(WebProjectFolder* const folder) : folder(folder) {
    WebProject* web = folder->GetWeb();
    PageCount = Count(web, "SELECT COUNT(*) FROM [Page] WHERE [ProjectFolderID]=%d", folder->ID);
    ActivePageCount = Count(web, "SELECT COUNT(*) FROM [Page] WHERE [Active]=TRUE AND [ProjectFolderID]=%d", folder->ID);
    InactivePageCount = PageCount - ActivePageCount;
    BuildDate = folder->get_BuildDate();
    PublishDate = folder->get_PublishDate();
}

} // namespace Common::Webbing

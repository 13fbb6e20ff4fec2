#include "Web/WebStatisticsProject.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
namespace {

unsigned int Count(WebProject* web, const char* sql, int value) {
    CString text;
    text.Format(sql, value);
    Kavo::Data::DataRecordset row = web->Settings.get_Connection().Execute(text);
    if (row.Eof() || row[0].IsNull()) return 0;
    return Kavo::Convert::ToUInt(row[0]);
}

} // namespace

WebStatisticsProject::WebStatisticsProject(WebProject* const web) : web(web) {
    PageCount = Count(web, "SELECT COUNT(*) FROM [Page] WHERE [Type]=%d", 0);
    ActivePageCount = Count(web, "SELECT COUNT(*) FROM [Page] WHERE [Active]=TRUE AND [Type]=%d", 0);
    InactivePageCount = PageCount - ActivePageCount;
    ImageCount = Count(web, "SELECT COUNT(*) FROM [Asset] WHERE [Type]=%d", 3);
    FileCount = Count(web, "SELECT COUNT(*) FROM [Asset] WHERE [Type]=%d", 0);
    BuildDate = web->get_BuildDate();
    PublishDate = web->get_PublishDate();
}

} // namespace Common::Webbing

/*
 * Fills a whole web project's statistics at construction. Each count is one COUNT(*) statement run
 * through CountRows on the web's settings connection, and the build and publish dates are read
 * from the web project.
 */
#include "Web/WebStatisticsProject.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Web/WebProject.h"

namespace Common::Webbing {
// Formats the statement with value and runs it, then reads the first column of the first row. No
// row at all, or a NULL count, gives 0.
unsigned int WebStatisticsProject::CountRows(WebProject* const web, const char* sql, long value) {
    CString text;
    text.Format(sql, value);
    Kavo::Data::DataRecordset row = web->Settings.get_Connection().Execute(text);
    if (row.Eof() || row[0].IsNull()) return 0;
    return Kavo::Convert::ToUInt(row[0]);
}

WebStatisticsProject::WebStatisticsProject(WebProject* const web) : web(web) {
    PageCount = CountRows(web, "SELECT COUNT(*) FROM [Page] WHERE [Type]=%d", 0);
    ActivePageCount = CountRows(web, "SELECT COUNT(*) FROM [Page] WHERE [Active]=TRUE AND [Type]=%d", 0);
    // Taken as the difference of the two queried counts rather than from a third query, so active
    // plus inactive gives PageCount.
    InactivePageCount = PageCount - ActivePageCount;
    ImageCount = CountRows(web, "SELECT COUNT(*) FROM [Asset] WHERE [Type]=%d", 3);
    FileCount = CountRows(web, "SELECT COUNT(*) FROM [Asset] WHERE [Type]=%d", 0);
    BuildDate = web->get_BuildDate();
    PublishDate = web->get_PublishDate();
}

} // namespace Common::Webbing

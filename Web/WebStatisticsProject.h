#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/Export.h"

namespace Common::Webbing {

class WebProject;

// Counts and dates of a whole web project, taken once when constructed. Project
// folder rows are not counted as pages.
class KTWEB_API WebStatisticsProject {
public:
    explicit WebStatisticsProject(WebProject* const web);

    WebProject* GetWeb() const { return web; }

    // The number a "SELECT COUNT(*) ..." statement gives, its %d filled with value.
    static unsigned int CountRows(WebProject* const web, const char* sql, long value);

    unsigned int PageCount;
    unsigned int ActivePageCount;
    unsigned int InactivePageCount;
    unsigned int ImageCount;
    unsigned int FileCount;
    COleDateTime BuildDate;
    COleDateTime PublishDate;

private:
    WebProject* web;
};

} // namespace Common::Webbing

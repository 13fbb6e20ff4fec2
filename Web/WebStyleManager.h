#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/Export.h"

namespace Common::Webbing {

class WebProject;

// The web project's style manager. It holds nothing but its project: listing, fetching
// and usage queries of styles are operations of the page item manager. Owned by its web
// project. Single-threaded.
class KTWEB_API WebStyleManager : public WebManagerBase {
public:
    explicit WebStyleManager(WebProject* const web);
    ~WebStyleManager() override;
    WebStyleManager(const WebStyleManager&) = delete;
    WebStyleManager& operator=(const WebStyleManager&) = delete;
};

} // namespace Common::Webbing

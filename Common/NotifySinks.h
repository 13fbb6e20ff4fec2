#pragma once

#include "Framework/Export.h"

namespace Common::Webbing {

class WebProject;

// Implemented by the host: asked before and told after a web project loads or closes.
class KTWEB_API IWebProjectNotifySink {
public:
    virtual ~IWebProjectNotifySink() = default;
    // false refuses the loading.
    virtual bool OnWebProjectLoading(WebProject* web) = 0;
    virtual void OnWebProjectLoaded(WebProject* web) = 0;
    // false refuses the closing.
    virtual bool OnWebProjectClosing(WebProject* web) = 0;
    virtual void OnWebProjectClosed(WebProject* web) = 0;
};

} // namespace Common::Webbing

namespace Common::Template {

class TemplateProject;

// Implemented by the host: told after a template project loaded or closed.
class KTWEB_API ITemplateProjectNotifySink {
public:
    virtual ~ITemplateProjectNotifySink() = default;
    virtual void OnTemplateProjectLoaded(TemplateProject* project) = 0;
    virtual void OnTemplateProjectClosed(TemplateProject* project) = 0;
};

} // namespace Common::Template

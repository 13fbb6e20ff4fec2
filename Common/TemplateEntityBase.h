#pragma once

#include "Common/EntityBase.h"
#include "Common/ManagerBase.h"

namespace Common::Template {

class TemplateProject;

// An entity of a template project; keeps a plain pointer to the project that made it
// and must not outlive it.
class KTWEB_API TemplateEntityBase : public EntityBase {
public:
    TemplateProject* GetTemplateProject() const { return m_templateProject; }

protected:
    explicit TemplateEntityBase(TemplateProject* const project) : m_templateProject(project) {}

    TemplateProject* m_templateProject;
};

// A manager of a template project's records.
class KTWEB_API TemplateManagerBase : public ManagerBase {
public:
    explicit TemplateManagerBase(TemplateProject* const project) : m_templateProject(project) {}
    TemplateProject* GetTemplateProject() const { return m_templateProject; }

protected:
    TemplateProject* m_templateProject;
};

} // namespace Common::Template

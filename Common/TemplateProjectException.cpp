/*
 * Destructors of the two template project exceptions; everything else comes from
 * Kavo::ApplicationException.
 */
#include "Common/TemplateProjectException.h"

namespace Common::Template {

TemplateProjectException::~TemplateProjectException() = default;
TemplateProjectNotFoundException::~TemplateProjectNotFoundException() = default;

} // namespace Common::Template

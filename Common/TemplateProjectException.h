#pragma once

#include "Kavo/Exception.h"

namespace Common::Template {

// A template project operation failed (a template or template file is missing).
class KTWEB_API TemplateProjectException : public Kavo::ApplicationException {
public:
    using Kavo::ApplicationException::ApplicationException;
    ~TemplateProjectException() override;
};

// A template project cannot be opened; carries the underlying failure's text.
class KTWEB_API TemplateProjectNotFoundException : public Kavo::ApplicationException {
public:
    using Kavo::ApplicationException::ApplicationException;
    explicit TemplateProjectNotFoundException(const Kavo::Exception& cause)
        : Kavo::ApplicationException("%s", cause.GetMessage()) {}
    ~TemplateProjectNotFoundException() override;
};

} // namespace Common::Template

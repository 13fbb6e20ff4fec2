#pragma once

#include "Framework/Export.h"

namespace Common::Template {

// A named text of a template project. Only the kinds are here so far; the record and
// its manager come with the tag and text templates.
class KTWEB_API TextTemplate {
public:
    // Stored as text through TemplateProjectHelper.
    enum TypeEnum {
        TypeNone = 0,
        TypeSitesearch = 1,
        TypeForm = 2,
    };
};

} // namespace Common::Template

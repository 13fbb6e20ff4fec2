#pragma once

#include "Framework/Export.h"

namespace Common::Template {

// A named frame of markup that arranges a sequence of items. Only the kinds are here
// so far; the record and its manager come with the grid templates.
class KTWEB_API GridTemplate {
public:
    // Stored as text through TemplateProjectHelper.
    enum TypeEnum {
        TypeNone = 0,
        TypeArea = 1,
        TypeNavigation = 2,
        TypeOverview = 3,
        TypeToc = 4,
        TypeDatabase = 5,
        TypeFormular = 6,
    };
};

} // namespace Common::Template

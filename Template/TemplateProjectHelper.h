#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Template/GridTemplate.h"
#include "Template/ItemTemplate.h"
#include "Template/TextTemplate.h"

namespace Common::Template {

// The stored texts of the template kinds ("Area", "Article", "Form", ...). Comparisons
// are exact and case-sensitive: an unknown text gives 0, and 0 or an unknown value
// gives the empty text. Stateless.
class KTWEB_API TemplateProjectHelper {
public:
    static CString GetStringByGridType(GridTemplate::TypeEnum type);
    static GridTemplate::TypeEnum GetGridTypeByString(const CString& text);
    static CString GetStringByItemType(ItemTemplate::TypeEnum type);
    static ItemTemplate::TypeEnum GetItemTypeByString(const CString& text);
    static CString GetStringByTextType(TextTemplate::TypeEnum type);
    static TextTemplate::TypeEnum GetTextTypeByString(const CString& text);
};

} // namespace Common::Template

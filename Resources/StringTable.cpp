#include "Resources/StringTable.h"

namespace KtCommonWebTemplate {

void FillStringTable(Framework::ResourceModule& module) {
    module.SetString(6219, "No");
    module.SetString(6220, "Yes");
    module.SetString(6272, "The specified path '%s' is no valid webproject.");
}

} // namespace KtCommonWebTemplate

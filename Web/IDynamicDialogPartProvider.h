#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"

#include <boost/shared_ptr.hpp>

#include <map>

namespace Common::Webbing {

class WebStyleBase;

// Content that the dynamic editing dialog edits: a style that describes the fields and
// the values by field name, which the dialog changes in place. The owner stores them.
class KTWEB_API IDynamicDialogPartProvider {
public:
    // Field name to value, ordered by byte-wise, case-sensitive comparison of the names.
    using ElementValueMap = std::map<CString, _variant_t>;

    virtual ~IDynamicDialogPartProvider() = default;
    // The style of the content; an empty style when its name names none.
    virtual boost::shared_ptr<WebStyleBase> GetElementStyle() = 0;
    // The values themselves, for editing in place.
    virtual ElementValueMap& GetElementValues() = 0;
    // True while the content has never been stored.
    virtual bool IsElementEmpty() const = 0;
};

} // namespace Common::Webbing

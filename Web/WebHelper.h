#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/Export.h"

namespace Common::Webbing {

// Static helpers for the web project's objects. Thread-safe.
class KTWEB_API WebHelper {
public:
    WebHelper() = delete;

    // True when active is set and today lies within begin and end, compared by calendar
    // day, both bounds inclusive. A bound that is not a valid date sets no limit.
    static bool IsActive(bool active, const COleDateTime& begin, const COleDateTime& end);
};

} // namespace Common::Webbing

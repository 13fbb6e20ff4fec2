#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/Export.h"

// Helpers for the host's date values.
class KTWEB_API ComHelper {
public:
    ComHelper() = delete;

    // True when the date's status is valid (neither invalid nor null).
    static bool IsDateValid(const COleDateTime& date);
    // Makes the date the null date ("no date set").
    static void ResetDate(COleDateTime& date);
    // An invalid date becomes the null date; valid and null dates stay as they are.
    static void ResetDateIfInvalid(COleDateTime& date);
};

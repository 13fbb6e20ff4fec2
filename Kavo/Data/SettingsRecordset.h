#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Kavo/Data/DataRecordset.h"

namespace Kavo::Data {

// The name/value table "Settings" of a project database, opened for update. StoreValue
// updates the row of a name or adds it, so every name has one row; the value is kept
// as text. Single-threaded, like DataRecordset.
class KTWEB_API SettingsRecordset : public DataRecordset {
public:
    SettingsRecordset() = default;
    // Opens the table "Settings" of the connection for update.
    explicit SettingsRecordset(DataConnection& connection);
    ~SettingsRecordset() override;

    // Stores value (as text; NULL stays NULL) under name. The record set must be open;
    // afterwards it is positioned on that row.
    void StoreValue(const CString& name, const _variant_t& value);
};

} // namespace Kavo::Data

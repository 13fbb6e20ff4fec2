/*
 * Keeps one row per name in the Settings table: StoreValue reopens the table filtered to that
 * name, adds a row only when none matched, then sets the value and saves it.
 */
#include "Kavo/Data/SettingsRecordset.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/SqlQuote.h"

namespace Kavo::Data {

SettingsRecordset::SettingsRecordset(DataConnection& connection) { OpenForUpdate(connection, "Settings"); }

SettingsRecordset::~SettingsRecordset() = default;

void SettingsRecordset::StoreValue(const CString& name, const _variant_t& value) {
    ReopenForUpdate(Sql::Format("SELECT * FROM Settings WHERE [Name]='%s'", name));
    if (Eof()) {
        AddNew();
        (*this)["Name"] = name;
    }
    (*this)["Value"] = value;
    Update();
}

} // namespace Kavo::Data

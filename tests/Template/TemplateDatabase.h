#pragma once

// Direct access to a template project's database, as another program would see it.
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/SettingsRecordset.h"
#include "Kavo/Data/SqlQuote.h"

#include <filesystem>
#include <memory>
#include <string>

namespace TemplateTest {

inline std::unique_ptr<Kavo::Data::DataConnection> OpenTemplateDatabase(const std::string& project) {
    auto db = std::make_unique<Kavo::Data::DataConnection>();
    db->Open(Kavo::Data::GenerateJetConnectionString(CString((std::filesystem::path(project) / "Template.mdb").string())),
             Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
    return db;
}

// The text of a "Settings" row; empty when there is none.
inline CString GetSettingsRow(const std::string& project, const char* name) {
    auto db = OpenTemplateDatabase(project);
    auto rows = db->Execute(Kavo::Data::Sql::Format("SELECT [Value] FROM Settings WHERE [Name]='%s'", name));
    return rows.Eof() ? CString() : rows.GetText("Value");
}

inline void PutSettingsRow(const std::string& project, const char* name, const CString& value) {
    auto db = OpenTemplateDatabase(project);
    Kavo::Data::SettingsRecordset settings(*db);
    settings.StoreValue(name, _variant_t(value));
}

} // namespace TemplateTest

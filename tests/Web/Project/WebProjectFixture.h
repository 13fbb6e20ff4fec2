#pragma once

// Real web project folders in a temporary folder, for the web project tests.
#include "Kavo/IO/TempFolder.h"

#include "Common/ProjectCreation.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/SettingsRecordset.h"
#include "Kavo/Data/SqlQuote.h"

#include <filesystem>
#include <string>

namespace WebTest {

namespace fs = std::filesystem;

// A temporary folder holding the empty web project "Sites/MySite". The project sits one
// level down so that its "Temp" folder (next to the project) stays inside the fixture.
class ProjectFolder {
public:
    ProjectFolder() : project(temp("Sites/MySite")) { Common::ProjectCreation::CreateWebProject(CString(project)); }
    explicit ProjectFolder(const std::string& relative) : project(temp(relative)) {
        Common::ProjectCreation::CreateWebProject(CString(project));
    }

    std::string Path(const std::string& relative = "") const {
        return relative.empty() ? project : (fs::path(project) / relative).string();
    }
    std::string Database() const { return Path("web.mdb"); }

    // Puts a row into the "Settings" table, as another program would have written it.
    void PutSettingsRow(const char* name, const CString& value) const {
        Kavo::Data::DataConnection db;
        db.Open(Kavo::Data::GenerateJetConnectionString(CString(Database())), Kavo::Data::DataConnection::EmptyString,
                Kavo::Data::DataConnection::EmptyString);
        Kavo::Data::SettingsRecordset settings(db);
        settings.StoreValue(name, _variant_t(value));
    }
    // The text of a "Settings" row; empty when there is none.
    CString GetSettingsRow(const char* name) const {
        Kavo::Data::DataConnection db;
        db.Open(Kavo::Data::GenerateJetConnectionString(CString(Database())), Kavo::Data::DataConnection::EmptyString,
                Kavo::Data::DataConnection::EmptyString);
        auto rows = db.Execute(Kavo::Data::Sql::Format("SELECT [Value] FROM Settings WHERE [Name]='%s'", name));
        return rows.Eof() ? CString() : rows[0].GetValue().IsNull() ? CString() : rows[0].GetValue().GetString();
    }

    TempFolder temp;
    std::string project;
};

} // namespace WebTest

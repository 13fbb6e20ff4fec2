#pragma once

// Real web project folders in a temporary folder, for the web project tests.
#include "Kavo/IO/TempFolder.h"

#include "Common/ProjectCreation.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/SettingsRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Support/TestEngine.h"

#include <filesystem>
#include <string>

namespace WebTest {

namespace fs = std::filesystem;

// A temporary folder holding the empty web project "Sites/MySite". The project sits one
// level down so that its "Temp" folder (next to the project) stays inside the fixture.
// Its database is a file, or on the test server in a server run (see TestEngine.h).
class ProjectFolder {
public:
    ProjectFolder() : project(temp("Sites/MySite")) { CreateWebProject(project); }
    explicit ProjectFolder(const std::string& relative) : project(temp(relative)) { CreateWebProject(project); }

    std::string Path(const std::string& relative = "") const {
        return relative.empty() ? project : (fs::path(project) / relative).string();
    }
    // The database file, or the server connection file in its place.
    std::string Database() const { return ProjectDatabaseFile(project); }
    // Opens the project's database, on whichever engine holds it.
    void Open(Kavo::Data::DataConnection& db) const {
        db.Open(ProjectConnectionText(project), Kavo::Data::DataConnection::EmptyString,
                Kavo::Data::DataConnection::EmptyString);
    }

    // Runs a statement on the project's database through a connection of its own, as
    // another program would.
    void Execute(const CString& sql) const {
        Kavo::Data::DataConnection db;
        Open(db);
        db.Execute(sql);
    }
    // Puts a row into the "Settings" table, as another program would have written it.
    void PutSettingsRow(const char* name, const CString& value) const {
        Kavo::Data::DataConnection db;
        Open(db);
        Kavo::Data::SettingsRecordset settings(db);
        settings.StoreValue(name, _variant_t(value));
    }
    // The text of a "Settings" row; empty when there is none.
    CString GetSettingsRow(const char* name) const {
        Kavo::Data::DataConnection db;
        Open(db);
        auto rows = db.Execute(Kavo::Data::Sql::Format("SELECT [Value] FROM Settings WHERE [Name]='%s'", name));
        return rows.Eof() ? CString() : rows[0].GetValue().IsNull() ? CString() : rows[0].GetValue().GetString();
    }

    TempFolder temp;
    std::string project;
};

} // namespace WebTest

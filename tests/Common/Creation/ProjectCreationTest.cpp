// New, empty web and template project folders, through the library and through ktweb.
#include "Kavo/Data/DataTestSupport.h"

#include "Common/ProjectCreation.h"
#include "Kavo/Convert.h"
#include "Kavo/Exception.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

using Common::ProjectCreation;
namespace fs = std::filesystem;

namespace {

// Returns the first column of the first row as a long, which for a COUNT(*) query is the row
// count.
long Count(Kavo::Data::DataConnection& db, const char* sql) { return Kavo::Convert::ToLong(db.Execute(sql)[0]); }

TEST(ProjectCreationTest, WebProjectHasItsDatabaseAndMediaFolders) {
    DataTest::TempFolder temp;
    const fs::path folder = temp.Path() / "Sites" / "MySite";
    const auto result = ProjectCreation::CreateWebProject(CString(folder.string()));
    EXPECT_EQ(result.DatabaseFile, CString((folder / "web.mdb").string()));
    for (const char* sub : {"media", "media/images", "media/files"}) EXPECT_TRUE(fs::is_directory(folder / sub)) << sub;
    EXPECT_EQ(result.CreatedFolders.size(), 4u);

    Kavo::Data::DataConnection db;
    DataTest::Open(db, result.DatabaseFile);
    // The database must open with its tables present and empty.
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM Page"), 0);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM Settings"), 0);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM PageItemView"), 0);

    // A second creation in a folder that already holds a project is refused.
    EXPECT_THROW(ProjectCreation::CreateWebProject(CString(folder.string())), Kavo::ApplicationException);
    // A project whose database lies in the subfolder "Web" (any letter case) counts too.
    const fs::path nested = temp.Path() / "Nested";
    fs::create_directories(nested / "WEB");
    // An empty file is enough, and both the subfolder and the file are in upper case, so only
    // their names are matched, in any letter case.
    std::ofstream(nested / "WEB" / "Web.MDB").close();
    EXPECT_THROW(ProjectCreation::CreateWebProject(CString(nested.string())), Kavo::ApplicationException);
}

TEST(ProjectCreationTest, TemplateProjectHasItsDatabaseAndFolders) {
    DataTest::TempFolder temp;
    const fs::path folder = temp.Path() / "Blue.Design";
    const auto result = ProjectCreation::CreateTemplateProject(CString(folder.string()));
    EXPECT_EQ(result.DatabaseFile, CString((folder / "Template.mdb").string()));
    EXPECT_TRUE(fs::is_directory(folder / "templates"));
    EXPECT_TRUE(fs::is_directory(folder / "_media"));
    Kavo::Data::DataConnection db;
    DataTest::Open(db, result.DatabaseFile);
    EXPECT_EQ(Count(db, "SELECT COUNT(*) FROM GridTemplate"), 0);

    const fs::path existing = temp.Path() / "Old";
    fs::create_directories(existing);
    // The lower-case "template.mdb" is still refused, so the database name is matched in any
    // letter case; an empty path is refused too.
    std::ofstream(existing / "template.mdb").close();
    EXPECT_THROW(ProjectCreation::CreateTemplateProject(CString(existing.string())), Kavo::ApplicationException);
    EXPECT_THROW(ProjectCreation::CreateTemplateProject(""), Kavo::ApplicationException);
}

// exitCode is the tool's own exit status, or -1 when it did not exit normally.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

ToolRun RunTool(const DataTest::TempFolder& temp, const std::string& arguments) {
    const fs::path out = temp.Path() / "out.txt", err = temp.Path() / "err.txt";
    // The tool path and the redirect targets are single-quoted for the shell; stdout and stderr go
    // to files in the temporary folder, overwritten on each run and read back afterwards.
    const std::string command =
        std::string("'") + KTWEB_TOOL_PATH + "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    auto slurp = [](const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    // WEXITSTATUS is only meaningful after a normal exit, so anything else, such as a signal, is
    // reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(out), slurp(err)};
}

TEST(ProjectCreationTest, KtwebCreatesProjectsAndReportsFailures) {
    DataTest::TempFolder temp;
    const std::string site = (temp.Path() / "site").string();
    ToolRun run = RunTool(temp, "new-web '" + site + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("web.mdb"), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_regular_file(fs::path(site) / "web.mdb"));

    run = RunTool(temp, "new-web '" + site + "'");
    // Creating over an existing project exits with 1 and explains on stderr; a missing folder
    // argument exits with 2.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("already holds a web project"), std::string::npos) << run.err;

    const std::string design = (temp.Path() / "design").string();
    run = RunTool(temp, "new-template '" + design + "'");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::is_regular_file(fs::path(design) / "Template.mdb"));

    run = RunTool(temp, "new-template");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("project folder"), std::string::npos) << run.err;

    // Help text goes to stdout and must list both commands with their DIR argument.
    run = RunTool(temp, "help");
    EXPECT_NE(run.out.find("new-web DIR"), std::string::npos);
    EXPECT_NE(run.out.find("new-template DIR"), std::string::npos);
}

} // namespace

#include "Support/TestEngine.h"

#include "Common/ProjectCreation.h"
#include "Kavo/Data/ServerConnection.h"
#include "Kavo/Data/ServerMigration.h"
#include "Kavo/Data/Schema.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace WebTest {
namespace {

namespace fs = std::filesystem;
using Kavo::Data::ServerAddress;
using Kavo::Data::ServerSession;

std::string TestServerText() {
    const char* text = std::getenv("KTWEB_TEST_PG");
    return text ? text : "";
}

bool ServerRun() {
    const char* engine = std::getenv("KTWEB_TEST_ENGINE");
    return engine && std::string(engine) == "PostgreSQL";
}

CString ConnectionText(const ServerAddress& address) {
    return CString("Provider=PostgreSQL;Host=" + address.host + ";Port=" + std::to_string(address.port) +
                   ";Database=" + address.database + ";User=" + address.user + ";Password=" + address.password + ";");
}

// The server side of a run: one empty project database made once per test server as the
// template of every test's database (a copy is far cheaper than creating the tables), the
// test's databases dropped when it ends.
class ServerProjects : public ::testing::EmptyTestEventListener {
public:
    static ServerProjects& Get() {
        static ServerProjects* instance = [] {
            auto* made = new ServerProjects;
            ::testing::UnitTest::GetInstance()->listeners().Append(made); // owned by gtest from here
            return made;
        }();
        return *instance;
    }

    // A new database holding an empty web project; its connection text.
    CString NewProjectDatabase() {
        if (m_template.empty()) MakeTemplate();
        ServerAddress address = m_admin->Address();
        address.database = UniqueName("ktweb_web_");
        m_admin->ExecuteCommand(CString("CREATE DATABASE " + address.database + " TEMPLATE " + m_template));
        m_testDatabases.push_back(address.database);
        return ConnectionText(address);
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        for (const std::string& name : m_testDatabases) Drop(name);
        m_testDatabases.clear();
    }

private:
    ServerProjects()
        : m_admin(std::make_unique<ServerSession>(Kavo::Data::ParseServerConnectionString(CString(TestServerText())))) {}

    std::string UniqueName(const char* prefix) {
        return prefix + std::to_string(m_random()) + "_" + std::to_string(++m_count);
    }

    // The empty project database as a new project folder holds it, moved to the server the
    // way a project is. Every test runs in a process of its own, so the template is made
    // once per test server and kept with it: made under a name of its own, then renamed,
    // so that a parallel test never copies a half-made one.
    void MakeTemplate() {
        const std::string name = "ktweb_webtemplate_v" + std::to_string(Kavo::Data::Schema::CurrentVersion);
        const CString exists("SELECT 1 FROM pg_database WHERE datname = '" + name + "'");
        if (m_admin->QueryValue(exists) == "1") {
            m_template = name;
            return;
        }
        m_admin->ExecuteCommand("SELECT pg_advisory_lock(7031170)");
        const std::shared_ptr<void> unlock(nullptr, [this](void*) {
            try {
                m_admin->ExecuteCommand("SELECT pg_advisory_unlock(7031170)");
            } catch (...) {
            }
        });
        if (m_admin->QueryValue(exists) == "1") {
            m_template = name;
            return;
        }
        ServerAddress address = m_admin->Address();
        address.database = UniqueName("ktweb_webtemplate_new_");
        m_admin->ExecuteCommand(CString("CREATE DATABASE " + address.database));
        const fs::path folder = fs::temp_directory_path() / ("ktweb-webtemplate-" + address.database);
        fs::create_directories(folder);
        const CString file((folder / "web.mdb").string());
        try {
            Kavo::Data::Schema::CreateWebDatabase(file);
            Kavo::Data::ServerMigration::CopyFileToServer(file, Kavo::Data::Schema::DatabaseKind::Web,
                                                          ConnectionText(address));
        } catch (...) {
            fs::remove_all(folder);
            Drop(address.database);
            throw;
        }
        fs::remove_all(folder);
        m_admin->ExecuteCommand(CString("ALTER DATABASE " + address.database + " RENAME TO " + name));
        m_template = name;
    }

    void Drop(const std::string& name) {
        try {
            m_admin->ExecuteCommand(CString("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)"));
        } catch (...) {
            // A database left behind goes with the test server.
        }
    }

    std::unique_ptr<ServerSession> m_admin;
    std::string m_template;
    std::vector<std::string> m_testDatabases;
    std::mt19937_64 m_random{std::random_device{}()};
    unsigned m_count = 0;
};

// Skips each test of a server run that has no server to run on (a skip in a global
// environment would report them as passed).
class RequireServer : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        if (TestServerText().empty())
            GTEST_SKIP() << "No PostgreSQL server configured: set KTWEB_TEST_PG (scripts/pg-test-server.sh run ...)";
    }
};

const bool requireServerRegistered = [] {
    if (ServerRun()) ::testing::UnitTest::GetInstance()->listeners().Append(new RequireServer);
    return true;
}();

} // namespace

bool OnServer() { return ServerRun() && !TestServerText().empty(); }

void CreateWebProject(const std::string& folder) {
    Common::ProjectCreation::CreateWebProject(CString(folder));
    PutNewProjectOnServer(folder);
}

void PutNewProjectOnServer(const std::string& folder) {
    if (!OnServer()) return;
    const CString text = ServerProjects::Get().NewProjectDatabase();
    fs::remove(fs::path(folder) / "web.mdb");
    Kavo::Data::WriteServerConnectionFile(CString((fs::path(folder) / Kavo::Data::ServerConnectionFileName).string()),
                                          text);
}

std::string ProjectDatabaseFile(const std::string& folder) {
    return (fs::path(folder) / (OnServer() ? Kavo::Data::ServerConnectionFileName : "web.mdb")).string();
}

CString ProjectConnectionText(const std::string& folder) {
    return Kavo::Data::WebDatabaseConnectionString(CString(ProjectDatabaseFile(folder)));
}

void RunServerSql(const std::string& folder, const std::string& sql) {
    ServerSession session(Kavo::Data::ParseServerConnectionString(ProjectConnectionText(folder)));
    session.ExecuteCommand(CString(sql));
}

} // namespace WebTest

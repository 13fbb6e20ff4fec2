/*
 * Runs each lookup as SQL on the owning project's connection and loads every returned row into a
 * new WebUser. Connection is the single way to the database and refuses a manager without a
 * project. LoadUsers serves both list queries: it clears the list, walks the record set to its end
 * and appends one loaded user per row, in the order the SQL returns them. GetUserByName loads at
 * most one row and otherwise returns the user it made before querying.
 */
#include "Web/WebUserManager.h"

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Web/WebProject.h"
#include "Web/WebUser.h"

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

// Every query passes through here, so a manager without a project raises ApplicationException
// before any SQL runs.
Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The user manager belongs to no web project.");
    return web->Settings.get_Connection();
}

void LoadUsers(WebProject* web, const CString& sql, std::list<boost::shared_ptr<WebUser>>& list) {
    list.clear();
    // Each user gets the same project pointer the manager holds.
    for (DataRecordset rows = Connection(web).Execute(sql); !rows.Eof(); rows.MoveNext()) {
        boost::shared_ptr<WebUser> user(new WebUser(web));
        user->Load(rows);
        list.push_back(user);
    }
}

} // namespace

WebUserManager::WebUserManager(WebProject* const web) : WebManagerBase(web) {}
WebUserManager::~WebUserManager() = default;

boost::shared_ptr<WebUser> WebUserManager::GetUserByName(const CString& name, bool onlyActive) const {
    // Made before the query, so when no row matches, this unloaded user is what the caller gets.
    boost::shared_ptr<WebUser> user(new WebUser(GetWeb()));
    DataRecordset rows = Connection(GetWeb()).Execute(
        onlyActive ? Sql::Format("SELECT * FROM [User] WHERE [Name]='%s' and [Active]=TRUE", name)
                   : Sql::Format("SELECT * FROM [User] WHERE [Name]='%s'", name));
    // Only the first matching row is loaded; later rows are ignored.
    if (!rows.Eof()) user->Load(rows);
    return user;
}

void WebUserManager::GetUsers(std::list<boost::shared_ptr<WebUser>>& list) const {
    LoadUsers(GetWeb(), "SELECT * FROM [User] ORDER BY [Name]", list);
}

void WebUserManager::GetAdminUsers(std::list<boost::shared_ptr<WebUser>>& list, bool onlyActive) const {
    CString sql = "SELECT * FROM [User] WHERE ";
    // With onlyActive the text reads "SELECT * FROM [User] WHERE Active=TRUE AND
    // Administrator=TRUE ORDER BY [Name]"; without it, only the administrator test remains.
    if (onlyActive) sql += "Active=TRUE AND ";
    sql += "Administrator=TRUE ORDER BY [Name]";
    LoadUsers(GetWeb(), sql, list);
}

} // namespace Common::Webbing

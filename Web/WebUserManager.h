#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>

namespace Common::Webbing {

class WebProject;
class WebUser;

// Lookups and lists over the "[User]" table of one web project; owned by the project.
// Lookups that find nothing give an empty user, never null. No cache. Single-threaded.
class KTWEB_API WebUserManager : public WebManagerBase {
public:
    explicit WebUserManager(WebProject* const web);
    ~WebUserManager() override;

    // The user of that name (letter case ignored, as the table compares); with onlyActive
    // an inactive user counts as missing.
    boost::shared_ptr<WebUser> GetUserByName(const CString& name, bool onlyActive) const;
    // All users by name; the list is cleared first.
    void GetUsers(std::list<boost::shared_ptr<WebUser>>& list) const;
    // The administrators by name (only the active ones with onlyActive); the list is cleared first.
    void GetAdminUsers(std::list<boost::shared_ptr<WebUser>>& list, bool onlyActive) const;
};

} // namespace Common::Webbing

/*
 * Implements the ktweb commands for the users and attributes of a web project: listing users with
 * their roles, adding a user whose password is read from standard input, listing the attributes
 * that apply to a page or the global ones, and setting one attribute. The kRoles table ties each
 * role word to a bool member of WebUser, and both RoleList and the add-user argument parser walk
 * it. Pages named on the command line go through FindPageByText, which reads an all-digit text as
 * a numeric id and anything else as an object id. Listing commands run through WithProject and
 * changing ones through ChangeProject, where each lambda calls Store on its object and then
 * project.Commit before it reports.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Kavo/Core/ValidationException.h"
#include "Web/WebAttribute.h"
#include "Web/WebAttributeManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebUser.h"
#include "Web/WebUserManager.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace Ktweb {
namespace {

using Common::Webbing::WebAttribute;
using Common::Webbing::WebPage;
using Common::Webbing::WebProject;
using Common::Webbing::WebUser;

// A page by its id (all digits) or its object id; empty when there is none.
boost::shared_ptr<WebPage> FindPageByText(WebProject& web, const char* text) {
    // An empty text is not a number, so it falls through to the object-id lookup; "42" gives
    // GetPageByID(42), while "4a" is looked up as an object id.
    bool digits = *text != '\0';
    for (const char* c = text; *c; ++c) digits = digits && *c >= '0' && *c <= '9';
    if (digits) return web.PageManager->GetPageByID(std::atoi(text));
    return web.PageManager->GetPageByObjectID(text);
}

// One role word and the WebUser flag it stands for, held as a pointer to member so the flag is
// read with user.*flag and set with user.*flag = true.
struct Role {
    const char* name;
    bool WebUser::*flag;
};
// The order of this table fixes the order of RoleList's output.
constexpr Role kRoles[] = {
    {"administrator", &WebUser::Administrator},
    {"webmaster", &WebUser::Webmaster},
    {"editor-in-chief", &WebUser::EditorInChief},
    {"editor", &WebUser::Editor},
};

// Comma-joined words of the roles a user holds, without spaces: Administrator and Editor set give
// "administrator,editor"; a user with no role gives an empty string.
CString RoleList(const WebUser& user) {
    CString list;
    for (const Role& role : kRoles) {
        if (!(user.*role.flag)) continue;
        if (!list.IsEmpty()) list += ",";
        list += role.name;
    }
    return list;
}

// The first line of standard input, without its line end. From a terminal the typing is
// not echoed. False when there is no line at all.
bool ReadPassword(std::string& password) {
    // Echo is turned off only when standard input is a terminal whose settings could be read;
    // redirected input is read as it comes, without a prompt.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        // The prompt goes to standard error, which keeps standard output for the command's own
        // report.
        std::fputs("Password: ", stderr);
        termios quiet = saved;
        // ECHO is cleared on a copy, so the saved settings can be put back unchanged afterwards.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    password.clear();
    // The first character read sets any, even a lone newline, so an empty line returns true with
    // an empty password; only end of input with nothing read returns false.
    bool any = false;
    for (int c; (c = std::getchar()) != EOF;) {
        any = true;
        if (c == '\n') break;
        password += static_cast<char>(c);
    }
    // Drops one carriage return left by a CRLF line end: "pw\r\n" gives "pw".
    if (!password.empty() && password.back() == '\r') password.pop_back();
    // The saved settings are restored and a newline written, since the Enter that ended the line
    // was not echoed.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return any;
}

// The value on one line, for a table cell.
CString OneLine(const WebAttribute& attribute) { return attribute.GetColumnDisplayText(1).GetString(); }

} // namespace

// Lists every user as a row of name, state and roles; the table is left out when there are none,
// but the count line always prints.
int RunUsers(int argc, char** argv) {
    return WithProject(argc, argv, 3, 3, "users DIR", [](OpenedProject& project) {
        std::list<boost::shared_ptr<WebUser>> users;
        project.web.UserManager->GetUsers(users);
        std::vector<std::vector<CString>> rows;
        for (const auto& user : users)
            rows.push_back({user->Name, user->Active ? "active" : "inactive", RoleList(*user)});
        if (!rows.empty()) PrintTextTable({"Name", "State", "Roles"}, rows, "", 0);
        std::printf("%zu user(s)\n", users.size());
        return 0;
    });
}

// Adds one user. Every argument from argv[4] on is either --inactive or a --role WORD pair, so
// each role needs its own --role, as in "--role editor --role webmaster".
int RunAddUser(int argc, char** argv) {
    const char* const usage =
        "usage: ktweb add-user DIR NAME --role ROLE... [--inactive]   (the password is read from standard input;\n"
        "       ROLE: administrator, webmaster, editor-in-chief, editor)\n";
    if (argc < 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::vector<const Role*> roles;
    bool inactive = false;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--inactive") == 0) {
            inactive = true;
            continue;
        }
        const Role* found = nullptr;
        if (std::strcmp(argv[i], "--role") == 0 && i + 1 < argc) {
            ++i;
            for (const Role& role : kRoles)
                if (std::strcmp(argv[i], role.name) == 0) found = &role;
        }
        // Any other word, an unknown role, or a --role with nothing after it prints the usage and
        // returns 2 before the project is opened; a role given twice is simply set twice.
        if (!found) {
            std::fputs(usage, stderr);
            return 2;
        }
        roles.push_back(found);
    }
    return ChangeProject(argv, [&](OpenedProject& project) {
        WebUser user(&project.web);
        user.Name = argv[3];
        user.Active = !inactive;
        user.Editor = false; // exactly the roles given
        // Each chosen flag is set through the table's member pointer.
        for (const Role* role : roles) user.*role->flag = true;
        user.Validate(-1); // name and role, before asking for the password
        // A name already in use returns 1 before the password is read, so this lambda stores
        // nothing in that case.
        if (!project.web.UserManager->GetUserByName(user.Name, false)->IsEmpty()) {
            std::fprintf(stderr, "ktweb add-user: a user named '%s' exists already\n", user.Name.GetString());
            return 1;
        }
        std::string password;
        // An empty line and closed input both end the command with 1, so this command never stores
        // a user without a password.
        if (!ReadPassword(password) || password.empty()) {
            std::fputs("ktweb add-user: no password on standard input\n", stderr);
            return 1;
        }
        user.put_Password(CString(password));
        // The local copy of the password is overwritten with zeros once it has been passed to
        // put_Password.
        std::fill(password.begin(), password.end(), '\0');
        user.Store();
        project.Commit();
        std::printf("added user %s (%s)\n", user.Name.GetString(), RoleList(user).GetString());
        return 0;
    });
}

// Lists the attributes that GetInheritedAttributes returns for a page, or for no page when PAGE is
// left out, each tagged with where it is defined.
int RunAttributes(int argc, char** argv) {
    return WithProject(argc, argv, 3, 4, "attributes DIR [PAGE]", [argc, argv](OpenedProject& project) {
        boost::shared_ptr<WebPage> page;
        // Without PAGE the pointer stays null and null is passed on, which the help describes as
        // the global attributes.
        if (argc == 4) {
            page = FindPageByText(project.web, argv[3]);
            if (page->IsEmpty()) {
                std::fprintf(stderr, "ktweb attributes: no page with the id or object id '%s'\n", argv[3]);
                return 1;
            }
        }
        std::list<boost::shared_ptr<WebAttribute>> attributes;
        project.web.AttributeManager->GetInheritedAttributes(attributes, page.get());
        std::vector<std::vector<CString>> rows;
        for (const auto& attribute : attributes) {
            // The origin comes from PageID: the page's own id gives "page", any other nonzero id
            // is looked up and named as an ancestor with its name and object id, and 0 stays
            // "global".
            CString from = "global";
            if (page && attribute->PageID == page->ID) {
                from = "page";
            } else if (attribute->PageID != 0) {
                const auto ancestor = project.Pages().GetPageByID(attribute->PageID);
                from.Format("ancestor %s [%s]", ancestor->Name.GetString(), ancestor->ObjectID.GetString());
            }
            rows.push_back({attribute->Name, OneLine(*attribute), from});
        }
        if (!rows.empty()) PrintTextTable({"Name", "Value", "From"}, rows, "", 60);
        std::printf("%zu attribute(s)\n", attributes.size());
        return 0;
    });
}

// Sets one attribute, on a page when --page PAGE is given and globally otherwise.
int RunSetAttribute(int argc, char** argv) {
    const char* const usage = "usage: ktweb set-attribute DIR [--page PAGE] NAME VALUE\n";
    const char* pageText = nullptr;
    int first = 3;
    // --page is recognised only as argv[3]: "set-attribute W --page P N V" has argc 7 and first 5,
    // while "set-attribute W N V" has argc 5 and first 3. A NAME spelled --page with more
    // arguments after it is read as the option.
    if (argc > 4 && std::strcmp(argv[3], "--page") == 0) {
        pageText = argv[4];
        first = 5;
    }
    if (argc != first + 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const char* const name = argv[first];
    const char* const value = argv[first + 1];
    return ChangeProject(argv, [&](OpenedProject& project) {
        boost::shared_ptr<WebPage> page;
        if (pageText) {
            page = FindPageByText(project.web, pageText);
            if (page->IsEmpty()) {
                std::fprintf(stderr, "ktweb set-attribute: no page with the id or object id '%s'\n", pageText);
                return 1;
            }
        }
        auto& attributes = *project.web.AttributeManager;
        // The stored attribute of that name at that scope is changed; a copy, since the
        // manager may share the object.
        WebAttribute attribute(page ? *attributes.GetAttributeByName(name, page.get())
                                    : *attributes.GetAttributeByName(name));
        attribute.Name = name;
        attribute.Value = value;
        // Validation runs on the copy, before anything is stored.
        attribute.Validate();
        // Read before Store: an attribute whose lookup came back empty is reported as added, any
        // other as changed.
        const bool added = attribute.IsEmpty();
        attribute.Store();
        project.Commit();
        if (page)
            std::printf("%s attribute %s of page %s\n", added ? "added" : "changed", attribute.Name.GetString(),
                        page->ObjectID.GetString());
        else
            std::printf("%s global attribute %s\n", added ? "added" : "changed", attribute.Name.GetString());
        return 0;
    });
}

} // namespace Ktweb

/*
 * Implements the add-folder-asset command: it checks the fixed arguments, builds a folder asset on
 * the opened web project from NAME and SOURCE, and reads the optional destination and the
 * subfolder, include and exclude options. It then stores the asset, commits the project and prints
 * the asset's name, object ID and object ID string. Bad arguments print the usage and return 2.
 */
#include "Commands.h"
#include "OpenedProject.h"

#include "Web/WebFolderAsset.h"
#include "Web/WebHelper.h"
#include "Web/WebProject.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <string_view>

namespace Ktweb {

int RunAddFolderAsset(int argc, char** argv) {
    static const char usage[] =
        "add-folder-asset DIR NAME SOURCE [DEST] [--subfolders] [--include TEXT]... [--exclude TEXT]...";
    const auto fail = [&] {
        std::fprintf(stderr, "usage: ktweb %s\n", usage);
        return 2;
    };
    // DIR, NAME and SOURCE must be present and must not look like options, and NAME must not be
    // empty.
    if (argc < 5 || argv[2][0] == '-' || argv[3][0] == '-' || argv[3][0] == '\0' || argv[4][0] == '-')
        return fail();
    return ChangeProject(argv, [&](OpenedProject& project) {
        using Common::Webbing::WebFolderAsset;
        WebFolderAsset folder(&project.web);
        folder.put_Name(argv[3]);
        folder.put_SourceFolderAbsolute(argv[4]);
        // Wraps one --include or --exclude text in the item type the asset's lists hold.
        const auto rule = [](const char* text) {
            auto item = boost::make_shared<WebFolderAsset::IncludeExcludeItem>();
            item->Value = text;
            return item;
        };
        for (int i = 5; i < argc; ++i) {
            const std::string_view option = argv[i];
            if (option == "--subfolders") {
                folder.put_IncludeSubfolders(true);
            } else if ((option == "--include" || option == "--exclude") && i + 1 < argc) {
                (option == "--include" ? folder.get_IncludeItems() : folder.get_ExcludeItems()).push_back(rule(argv[++i]));
            } else if (i == 5 && option.rfind("--", 0) != 0) {
                folder.put_DestinationFolderRelative(argv[i]);
            } else {
                return fail();
            }
        }
        folder.Store();
        project.Commit();
        std::printf("added folder asset %s [%s] -> %s\n", folder.get_Name().GetString(),
                    folder.get_ObjectID().GetString(),
                    Common::Webbing::WebHelper::BuildObjectIDString(&folder).GetString());
        return 0;
    });
}

} // namespace Ktweb

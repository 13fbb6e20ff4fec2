// ktweb: command-line access to web and template projects.
#include "Commands.h"
#include "Common/ProjectCreation.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

// Prints the command list to standard output as one concatenated literal; puts adds the final
// newline. Each command listed here needs a matching branch in main, which compares whole command
// words.
void PrintHelp() {
    std::puts("usage: ktweb COMMAND [ARGS]\n"
              "commands:\n"
              "  --version             print the version\n"
              "  help                  print this list\n"
              "  new-web DIR           create an empty web project in DIR (web.mdb, media folders)\n"
              "  new-template DIR      create an empty template project in DIR (Template.mdb, templates, _media)\n"
              "  info DIR [--json]     open a web project and show its title, folders, options and template links;\n"
              "                        for a template project: its id, title, folders, page templates, areas\n"
              "                        and item, grid, tag and text templates\n"
              "  tree DIR              show the page trees (name, object id, build state, output path)\n"
              "  build-list DIR        list the pages that must be built\n"
              "  add-folder DIR NAME   add a project folder\n"
              "  add-page DIR PARENT NAME  add a page below the page or folder with object id PARENT\n"
              "  items DIR PAGE        list the items of a page (id or object id) by area: name, object id,\n"
              "                        kind, position, active\n"
              "  item DIR OBJECTID     show one page item: an article's values (field, label, display text),\n"
              "                        a database's rows as a table in the style's sort order\n"
              "  add-row DIR OBJECTID FIELD=VALUE...\n"
              "                        add a row to the database with that object id (fields the style\n"
              "                        does not name are refused; the others take their defaults)\n"
              "  add-item DIR PAGE AREA NAME [--database] [--style STYLE] [--draft]\n"
              "                        add an article (or database) at the end of an area of a page;\n"
              "                        released unless --draft\n"
              "  set-item-value DIR ITEM FIELD VALUE\n"
              "                        set a field value of the article with object id ITEM\n"
              "  assets DIR            list the assets by type and category: name, object id, category\n"
              "  add-text-asset DIR NAME TEXT [CATEGORY]\n"
              "                        add a text asset, in CATEGORY (made when missing)\n"
              "  links DIR             check every object link (oid://...) in the page items' values;\n"
              "                        broken ones are marked BROKEN\n"
              "  styles DIR            list the article and database styles with their fields: name, type,\n"
              "                        label, required, default\n"
              "  add-style DIR NAME [--database [--sort FIELD] [--descending]] FIELD...\n"
              "                        add an article (or database) style; each FIELD is\n"
              "                        NAME[*]:TYPE[:LABEL[:DEFAULT]] (\"*\": required; TYPE: text-singleline,\n"
              "                        text-multiline, datetime, list, image-select, url-select, ...)\n"
              "  check DIR             check the project's database: integrity (with the library's collation; on a\n"
              "                        server: the schema's tables, columns, indexes, views and version),\n"
              "                        parent cycles, rows pointing at missing rows, items without content,\n"
              "                        duplicate object ids, unreadable values, broken object links;\n"
              "                        one line per problem, exit code 1 when there is any\n"
              "  sql DIR STATEMENT [--sqlite] [--json] [--write] [--limit N]\n"
              "                        run one statement (Jet SQL as the library writes it, or SQLite's own\n"
              "                        with --sqlite, where LIKE without letter case is ktweb_like(pattern,\n"
              "                        text)) and print its rows as a table (or JSON); the database is\n"
              "                        opened read-only unless --write; at most N rows (10000)\n"
              "  link-template WEB TEMPLATE [--primary]\n"
              "                        link a template project to a web project (the primary one builds\n"
              "                        into the web's output folder, others into a subfolder of their name)\n"
              "  add-item-template TEMPLATE NAME TYPE [STYLE] [--text CODE]\n"
              "                        add an item template (TYPE: Article, Navigation, Overview, Toc,\n"
              "                        Database, Formular) for an article style, with its markup CODE\n"
              "  grids TEMPLATE [FILE] list the grids (kt:grid markup) of the page template files, or of FILE:\n"
              "                        name, type, grid template, item templates, rows, columns, content\n"
              "  add-grid-template TEMPLATE NAME TYPE [--start CODE] [--end CODE] [--row START END]\n"
              "                    [--cell START END] [--separator CODE] [--empty CODE]\n"
              "                        store a grid template (TYPE: Area, Navigation, Overview, Toc,\n"
              "                        Database, Formular): codes around the grid, around each row (both\n"
              "                        kinds) and cell, between cells, and instead of a grid without items\n"
              "  users DIR             list the users: name, active or not, roles (never passwords)\n"
              "  add-user DIR NAME --role ROLE... [--inactive]\n"
              "                        add a user with the roles given (administrator, webmaster,\n"
              "                        editor-in-chief, editor); the password is read from standard input\n"
              "  attributes DIR [PAGE] list the attributes that apply to a page (id or object id), each with\n"
              "                        where it comes from (page, ancestor, global); without PAGE the globals\n"
              "  set-attribute DIR [--page PAGE] NAME VALUE\n"
              "                        set an attribute of the page, or a global one\n"
              "  changes DIR [--key KEY]\n"
              "                        list the output files that are new, changed or deleted since they\n"
              "                        were last recorded as published (for the publishing target KEY);\n"
              "                        a file counts as changed when its content differs\n"
              "  mark-published DIR [--key KEY]\n"
              "                        record the output folder's files as published (for KEY)\n"
              "  add-image DIR FILE [--width N] [--type jpg|png|webp|gif]\n"
              "                        import a picture as an image asset: at most N pixels wide (never\n"
              "                        enlarged), written as TYPE (default: the best web type of FILE)\n"
              "  add-file DIR FILE [FOLDER]\n"
              "                        copy a file into the project's files folder (below FOLDER) as a\n"
              "                        file asset\n"
              "  build DIR [--all] [--strict] [--quiet]\n"
              "                        write the pages that must be built (every page with --all) into the\n"
              "                        output folder through the primary design; --strict fails on broken links\n"
              "  add-form DIR NAME [--email ADDRESS] [--subject TEXT] [--action URL] [--success URL]\n"
              "           [--error URL] [--grid-template NAME] ELEMENT...\n"
              "                        add a form asset; each ELEMENT is TYPE:NAME[*][:VALUE|VALUE...]\n"
              "                        (TYPE: textbox, textarea, list, radio, checkbox, text, description,\n"
              "                        separator; *: required; list and radio take the values)\n"
              "  add-folder-asset DIR NAME SOURCE [DEST] [--subfolders] [--include TEXT]... [--exclude TEXT]...\n"
              "                        add a synchronised folder: the files of SOURCE (with --subfolders\n"
              "                        those below it too) that the rules admit, published to DEST\n"
              "  migrate DIR CONNECTION\n"
              "                        copy the project's database, in one transaction with row counts checked,\n"
              "                        to an empty PostgreSQL database (CONNECTION: Provider=PostgreSQL;Host=..;\n"
              "                        Port=..;Database=..;User=..;Password=..; or postgresql://...); the folder\n"
              "                        then holds web.server (owner-only) and web.mdb.migrated. From a project\n"
              "                        on a server, CONNECTION is a new file: DIR/web.mdb brings it back");
}

// new-web / new-template: 0 when made, 1 when it failed, 2 for a missing argument.
int CreateProject(int argc, char** argv, bool web) {
    // The kind word is used in both the success message and the failure message.
    const char* kind = web ? "web" : "template";
    // Exactly one non-empty folder is required: "ktweb new-web site" has argc 3, and an empty
    // folder argument is refused with 2 like a missing one. argv[1] names the command in the
    // message.
    if (argc != 3 || argv[2][0] == '\0') {
        std::fprintf(stderr, "ktweb: %s needs exactly one argument, the project folder\n", argv[1]);
        return 2;
    }
    try {
        // One call creates the project, and its Result supplies the folder, the database file and
        // the list of folders created, which are printed in that order.
        const Common::ProjectCreation::Result result = web ? Common::ProjectCreation::CreateWebProject(argv[2])
                                                           : Common::ProjectCreation::CreateTemplateProject(argv[2]);
        std::printf("created %s project in %s\n", kind, result.Folder.GetString());
        std::printf("  database %s\n", result.DatabaseFile.GetString());
        for (const CString& folder : result.CreatedFolders) std::printf("  folder   %s\n", folder.GetString());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ktweb: cannot create a %s project in '%s': %s\n", kind, argv[2], e.what());
        return 1;
    }
}

} // namespace

// Dispatches on argv[1] by exact string comparison, the first match winning, and returns the
// chosen command's own exit code; an unknown command ends with 2.
int main(int argc, char** argv) {
    // With no command at all the help is printed and 1 returned; asking for help or --help returns
    // 0.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        PrintHelp();
        return argc < 2 ? 1 : 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        // KTWEB_VERSION must expand to a C string, since it is printed with %s.
        std::printf("ktweb %s\n", KTWEB_VERSION);
        return 0;
    }
    // Both creation commands share CreateProject; the bool picks a web or a template project.
    if (std::strcmp(argv[1], "new-web") == 0) return CreateProject(argc, argv, true);
    if (std::strcmp(argv[1], "new-template") == 0) return CreateProject(argc, argv, false);
    if (std::strcmp(argv[1], "info") == 0) {
        // A template folder goes to RunTemplateInfo only with exactly one argument; "info DIR
        // --json", or a folder that is also a web project, goes to RunInfo.
        if (argc == 3 && Ktweb::IsTemplateFolder(argv[2])) return Ktweb::RunTemplateInfo(argv[2]);
        return Ktweb::RunInfo(argc, argv);
    }
    // Each remaining branch passes the whole argc and argv on, so the handlers read their own
    // arguments from argv[2] onward.
    if (std::strcmp(argv[1], "tree") == 0) return Ktweb::RunTree(argc, argv);
    if (std::strcmp(argv[1], "build-list") == 0) return Ktweb::RunBuildList(argc, argv);
    if (std::strcmp(argv[1], "add-folder") == 0) return Ktweb::RunAddFolder(argc, argv);
    if (std::strcmp(argv[1], "add-page") == 0) return Ktweb::RunAddPage(argc, argv);
    if (std::strcmp(argv[1], "items") == 0) return Ktweb::RunItems(argc, argv);
    // "item" and "items", like "add-item" and "add-item-template", cannot clash because strcmp
    // compares whole words, not prefixes.
    if (std::strcmp(argv[1], "item") == 0) return Ktweb::RunItem(argc, argv);
    if (std::strcmp(argv[1], "add-row") == 0) return Ktweb::RunAddRow(argc, argv);
    if (std::strcmp(argv[1], "add-item") == 0) return Ktweb::RunAddItem(argc, argv);
    if (std::strcmp(argv[1], "assets") == 0) return Ktweb::RunAssets(argc, argv);
    if (std::strcmp(argv[1], "add-text-asset") == 0) return Ktweb::RunAddTextAsset(argc, argv);
    if (std::strcmp(argv[1], "set-item-value") == 0) return Ktweb::RunSetItemValue(argc, argv);
    if (std::strcmp(argv[1], "links") == 0) return Ktweb::RunLinks(argc, argv);
    if (std::strcmp(argv[1], "styles") == 0) return Ktweb::RunStyles(argc, argv);
    if (std::strcmp(argv[1], "add-style") == 0) return Ktweb::RunAddStyle(argc, argv);
    if (std::strcmp(argv[1], "check") == 0) return Ktweb::RunCheck(argc, argv);
    if (std::strcmp(argv[1], "sql") == 0) return Ktweb::RunSql(argc, argv);
    if (std::strcmp(argv[1], "link-template") == 0) return Ktweb::RunLinkTemplate(argc, argv);
    if (std::strcmp(argv[1], "add-item-template") == 0) return Ktweb::RunAddItemTemplate(argc, argv);
    if (std::strcmp(argv[1], "grids") == 0) return Ktweb::RunGrids(argc, argv);
    if (std::strcmp(argv[1], "add-grid-template") == 0) return Ktweb::RunAddGridTemplate(argc, argv);
    if (std::strcmp(argv[1], "users") == 0) return Ktweb::RunUsers(argc, argv);
    if (std::strcmp(argv[1], "add-user") == 0) return Ktweb::RunAddUser(argc, argv);
    if (std::strcmp(argv[1], "attributes") == 0) return Ktweb::RunAttributes(argc, argv);
    if (std::strcmp(argv[1], "set-attribute") == 0) return Ktweb::RunSetAttribute(argc, argv);
    if (std::strcmp(argv[1], "changes") == 0) return Ktweb::RunChanges(argc, argv);
    if (std::strcmp(argv[1], "mark-published") == 0) return Ktweb::RunMarkPublished(argc, argv);
    if (std::strcmp(argv[1], "add-image") == 0) return Ktweb::RunAddImage(argc, argv);
    if (std::strcmp(argv[1], "add-file") == 0) return Ktweb::RunAddFile(argc, argv);
    if (std::strcmp(argv[1], "build") == 0) return Ktweb::RunBuild(argc, argv);
    if (std::strcmp(argv[1], "add-form") == 0) return Ktweb::RunAddForm(argc, argv);
    if (std::strcmp(argv[1], "add-folder-asset") == 0) return Ktweb::RunAddFolderAsset(argc, argv);
    if (std::strcmp(argv[1], "migrate") == 0) return Ktweb::RunMigrate(argc, argv);
    // An unknown command gets a message on standard error, then the help on standard output, and
    // exit code 2.
    std::fprintf(stderr, "ktweb: unknown command '%s'\n", argv[1]);
    PrintHelp();
    return 2;
}

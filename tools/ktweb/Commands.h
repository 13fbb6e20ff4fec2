#pragma once

#include "Template/TemplateProject.h"
#include "Web/WebSettings.h"

namespace Common::Webbing {
class WebImageAsset;
}

#include <string>
#include <vector>

// Commands of the ktweb tool that work on an existing web or template project. Each returns the
// process exit code: 0 done, 1 failed (message on stderr), 2 bad arguments.
namespace Ktweb {

int RunInfo(int argc, char** argv);      // info DIR [--json]
int RunTree(int argc, char** argv);      // tree DIR
int RunBuildList(int argc, char** argv); // build-list DIR
int RunAddFolder(int argc, char** argv); // add-folder DIR NAME
int RunAddPage(int argc, char** argv);   // add-page DIR PARENT-OBJECT-ID NAME

// Template projects.
bool IsTemplateFolder(const char* folder);
int RunTemplateInfo(const char* folder);          // info TEMPLATE-DIR
int RunLinkTemplate(int argc, char** argv);       // link-template WEB-DIR TEMPLATE-DIR [--primary]
int RunAddItemTemplate(int argc, char** argv);    // add-item-template TEMPLATE-DIR NAME TYPE [STYLE] [--text CODE]

// Page items.
int RunItems(int argc, char** argv);   // items DIR PAGE
int RunAddItem(int argc, char** argv); // add-item DIR PAGE AREA NAME [--database] [--style STYLE] [--draft]
int RunItem(int argc, char** argv);    // item DIR OBJECTID
int RunAddRow(int argc, char** argv);  // add-row DIR OBJECTID FIELD=VALUE...

// Assets and object links.
int RunAssets(int argc, char** argv);       // assets DIR
int RunAddTextAsset(int argc, char** argv); // add-text-asset DIR NAME TEXT [CATEGORY]
int RunSetItemValue(int argc, char** argv); // set-item-value DIR ITEM-OBJECT-ID FIELD VALUE
int RunLinks(int argc, char** argv);        // links DIR

// Styles.
int RunStyles(int argc, char** argv);   // styles DIR
int RunAddStyle(int argc, char** argv); // add-style DIR NAME [--database [--sort FIELD] [--descending]] FIELD...

// Diagnostics on the database itself.
int RunCheck(int argc, char** argv); // check DIR
int RunSql(int argc, char** argv);   // sql DIR STATEMENT [--sqlite] [--json] [--write] [--limit N]

struct OpenedProject;
// One line per object link in the page items' values whose target does not exist.
std::vector<std::string> CollectBrokenLinks(OpenedProject& project);

// Prints header and rows as columns separated by " | ", a rule under the header, each line
// starting with indent. A column is as wide as its widest cell, or at most maxWidth
// characters (0: no limit), a wider cell running on past it.
void PrintTextTable(const std::vector<CString>& header, const std::vector<std::vector<CString>>& rows,
                    const char* indent, int maxWidth);

// A JSON string literal for text (UTF-8 passed through, control characters escaped).
std::string Json(const CString& text);

// One line per template link of the settings.
void PrintTemplateLinks(const Common::Webbing::WebSettings& settings);

// Grid, tag and text templates.
// The grid, tag and text templates of the project, by type (part of "info TEMPLATE-DIR").
void PrintGridTagTextTemplates(Common::Template::TemplateProject& project);
int RunGrids(int argc, char** argv);           // grids TEMPLATE-DIR [FILE]
int RunAddGridTemplate(int argc, char** argv); // add-grid-template TEMPLATE-DIR NAME TYPE [--start ..] ...
// Users and attributes.
int RunUsers(int argc, char** argv);        // users DIR
int RunAddUser(int argc, char** argv);      // add-user DIR NAME --role ROLE... [--inactive] (password on stdin)
int RunAttributes(int argc, char** argv);   // attributes DIR [PAGE]
int RunSetAttribute(int argc, char** argv); // set-attribute DIR [--page PAGE] NAME VALUE
// Publishing: output files changed since they were last recorded as published.
int RunChanges(int argc, char** argv);       // changes DIR [--key KEY]
int RunMarkPublished(int argc, char** argv); // mark-published DIR [--key KEY]
// Image and file assets with their files.
int RunAddImage(int argc, char** argv); // add-image DIR FILE [--width N] [--type jpg|png|webp|gif]
int RunAddFile(int argc, char** argv);  // add-file DIR FILE [FOLDER]
// "size=WxH type=jpg" of an image asset's file, or "type=jpg (file missing)".
CString DescribeImageFile(const Common::Webbing::WebImageAsset& image);

// Site generation.
int RunBuild(int argc, char** argv); // build DIR [--all] [--strict] [--quiet]

// Forms.
int RunAddForm(int argc, char** argv); // add-form DIR NAME [--email ..] ... ELEMENT...
int RunAddFolderAsset(int argc, char** argv); // add-folder-asset DIR NAME SOURCE [DEST] [--subfolders] ...

// Team projects: a web project's database on a PostgreSQL server.
int RunMigrate(int argc, char** argv); // migrate DIR CONNECTION
// "SQLite file <path>" or "PostgreSQL server user@host:port/db (named in <file>)" for the
// web project in the folder (part of "info").
CString DescribeProjectDatabase(const CString& projectFolder);

} // namespace Ktweb

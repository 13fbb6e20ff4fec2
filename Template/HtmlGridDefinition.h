#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <string_view>

namespace Common::Template {

// One grid that a page template file places with the kt:grid markup:
//   <kt:grid type="menu">Main menu
//     <kt:param name="grid-template" value="Bar"/> ...
//   </kt:grid>
// the kind of grid, its name (the text after the opening tag) and its parameters.
// A plain value; made by TemplateProject::GetGridDefinitions.
class KTWEB_API HtmlGridDefinition {
public:
    // The "type" attribute; an unknown text leaves GridTypeUnknown.
    enum GridTypeEnum {
        GridTypeUnknown = -1,
        GridTypeArea = 0,        // "area"
        GridTypeToc = 1,         // "toc"
        GridTypeMenu = 2,        // "menu"
        GridTypeTopMenuItem = 3, // "topmenu_item"
        GridTypeXMenu = 4,       // "xmenu"
        GridTypePath = 5,        // "path"
        GridTypeData = 6,        // "data"
        GridTypeDatabase = 7,    // "database"
    };

    // Exact and case-sensitive: "Menu" is GridTypeUnknown.
    static GridTypeEnum GetGridTypeByString(std::string_view text);
    // The attribute text of a type; empty for GridTypeUnknown.
    static CString GetStringByGridType(GridTypeEnum type);
    // A number as the markup gives it: optional blanks and sign, then the leading decimal
    // digits ("3x" is 3, "x" is 0); beyond the range of int it stops at the nearest end.
    static int ParseNumber(std::string_view text);

    // Takes one kt:param: the known names set their field (a name given twice keeps its
    // last value), others are ignored. Every item-template variant also sets
    // ItemTemplateName, which so holds the last one given.
    void SetParameter(std::string_view name, const CString& value);

    CString FileName; // name and extension of the template file (of the frameset for frames)
    GridTypeEnum GridType = GridTypeUnknown;
    CString Name;             // the text after the opening tag, without surrounding white space
    CString GridTemplateName; // "grid-template"
    int Rows = 0;             // "rows"
    int Cols = 0;             // "cols"
    // The item templates of navigation entries by state, so that a renderer can keep them
    // apart: "item-template-active", "item-template-inactive", "item-template-open".
    CString ItemTemplateActiveName;
    CString ItemTemplateInactiveName;
    CString ItemTemplateOpenName;
    // "item-template" alone, which ItemTemplateName loses when a variant follows it: the
    // template of the entries whose state names none of their own.
    CString ItemTemplateBaseName;
    int Level = 0;             // "level"
    int MenuNumber = 0;        // "menu-number"
    CString AreaName;          // "area-name"
    CString ValidArticleStyle; // "valid-articlestyle": "*", one style or styles separated by ";"
    CString ItemTemplateName;  // "item-template" or the last of its variants
    CString Filter;            // "filter"
    CString Sort;              // "sort"
};

} // namespace Common::Template

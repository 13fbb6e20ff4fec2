/*
 * Fills every column of one page row from a number n, so each benchmark writes the same
 * predictable values and the sides can be compared.
 */
#pragma once

// The page row that the data-layer benchmarks (on a file and on a server) store through a
// record set, value for value as the page entity stores it.

#include "Kavo/Data/DataConnection.h"

#include <fmt/format.h>

namespace PageRows {

inline constexpr const char* kSettings =
    "<?xml version='1.0' encoding='UTF-8'?><values><general BadUrlAddress=\"\" BadUrlTarget=\"\"/></values>";

inline void WritePage(Kavo::Data::DataRecordset& rs, int n) {
    // Pages 0 to 9 have no parent; from 10 on the parent is n / 10, so page 37 hangs under page 3
    // at position 7.
    if (n < 10) rs["ParentPageID"] = Kavo::Data::DataField::Null(); else rs["ParentPageID"] = n / 10;
    rs["ProjectFolderID"] = 1;
    rs["Type"] = 0;
    // Alternates 0 and 1 with the parity of n.
    rs["BuildState"] = n % 2;
    rs["WorkflowState"] = 2;
    rs["Position"] = n % 10;
    // Zero-padded to six digits, so page 42 gets "page-000042".
    rs["ObjectID"] = CString(fmt::format("page-{:06d}", n));
    // Adds a thousandth of a day per page, so page 500 is created at 45000.75.
    rs["DateCreated"] = COleDateTime(45000.25 + n / 1000.0);
    rs["DateChanged"] = COleDateTime(45100.5);
    rs["Creator"] = "editor";
    rs["LastEditor"] = "editor";
    rs["CurrentEditor"] = Kavo::Data::DataField::Null();
    rs["Active"] = true;
    rs["ActiveBegin"] = COleDateTime::Null();
    rs["ActiveEnd"] = COleDateTime::Null();
    rs["Visible"] = true;
    rs["Name"] = CString(fmt::format("Page {}", n));
    rs["Title"] = CString(fmt::format("The title of page number {}", n));
    rs["Description"] =
        CString(fmt::format("A description of page {} that is long enough to look like the text a user writes.", n));
    rs["FileName"] = CString(fmt::format("page{}", n));
    rs["FileType"] = ".html";
    rs["Folder"] = "folder";
    rs["RootFolder"] = "/site/section";
    rs["TargetUrl"] = Kavo::Data::DataField::Null();
    rs["TargetTarget"] = Kavo::Data::DataField::Null();
    rs["Template"] = "main.htm";
    rs["Image"] = "nav.gif";
    rs["ImageOpen"] = "nav_open.gif";
    rs["ImageActive"] = "nav_active.gif";
    rs["ImageHover"] = "nav_hover.gif";
    rs["AlwaysBuild"] = false;
    // Every page gets the same settings document.
    rs["Settings"] = kSettings;
}

} // namespace PageRows

#pragma once

// An opened empty web project whose "Page" rows the tests write directly, so the page
// manager's queries are checked against rows exactly as given (NULLs included).
#include "Kavo/IO/TempFolder.h"
#include "Support/TestEngine.h"

#include "Common/ProjectCreation.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

// g++ 12 reports members left out of a designated initializer even when they have
// defaults; rows here name only what a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace PageManagerTest {

// One row of "Page"; unset texts are stored as NULL.
struct Row {
    long parent = 0; // 0: top level (NULL)
    long projectFolder = 0;
    int type = 0;
    CString name;
    CString objectID;
    std::optional<CString> rootFolder;
    std::optional<CString> folder;
    std::optional<CString> fileName;
    std::optional<CString> fileType;
    long position = 0;
    bool active = true;
    bool visible = true;
    long buildState = 2;
    bool alwaysBuild = false;
    std::optional<CString> targetUrl;
};

class PageManagerFixture : public ::testing::Test {
protected:
    PageManagerFixture() : project(temp("Sites/MySite")) {
        WebTest::CreateWebProject(project);
        web.Init();
        web.Load(project.c_str());
    }
    ~PageManagerFixture() override { web.Close(); }

    Common::Webbing::WebPageManager& Manager() { return *web.PageManager; }
    Kavo::Data::DataConnection& Db() { return web.Settings.get_Connection(); }

    // Adds the row and returns its ID.
    long Add(const Row& row) {
        Kavo::Data::DataRecordset rs;
        rs.OpenForUpdate(Db(), "Page");
        rs.AddNew();
        if (row.parent) rs["ParentPageID"] = row.parent;
        rs["ProjectFolderID"] = row.projectFolder;
        rs["Type"] = row.type;
        rs["Name"] = row.name;
        rs["ObjectID"] = row.objectID;
        if (row.rootFolder) rs["RootFolder"] = *row.rootFolder;
        if (row.folder) rs["Folder"] = *row.folder;
        if (row.fileName) rs["FileName"] = *row.fileName;
        if (row.fileType) rs["FileType"] = *row.fileType;
        if (row.targetUrl) rs["TargetUrl"] = *row.targetUrl;
        rs["Position"] = row.position;
        rs["Active"] = row.active;
        rs["Visible"] = row.visible;
        rs["BuildState"] = row.buildState;
        rs["AlwaysBuild"] = row.alwaysBuild;
        rs["WorkflowState"] = 2;
        rs.Update();
        return Kavo::Convert::ToLong(rs["ID"]);
    }
    long AddFolder(const CString& objectID, long position = 0) {
        return Add({.type = 1, .name = objectID, .objectID = objectID, .rootFolder = CString("/"), .position = position});
    }
    long AddPage(long parent, long folder, const CString& objectID, long position = 0) {
        return Add({.parent = parent, .projectFolder = folder, .name = objectID, .objectID = objectID, .position = position});
    }
    // A page item on the page; an article with that meta information when given.
    void AddItem(long pageID, bool alwaysBuild, const CString& metaInfo = CString()) {
        Kavo::Data::DataRecordset rs;
        rs.OpenForUpdate(Db(), "PageItem");
        rs.AddNew();
        rs["PageID"] = pageID;
        rs["Area"] = "main";
        rs["Active"] = true;
        rs["WorkflowState"] = 2;
        rs["AlwaysBuild"] = alwaysBuild;
        rs.Update();
        const long itemID = Kavo::Convert::ToLong(rs["ID"]);
        Kavo::Data::DataRecordset article;
        article.OpenForUpdate(Db(), "Article");
        article.AddNew();
        article["ID"] = itemID;
        article["Meta_Info"] = metaInfo;
        article.Update();
    }

    TempFolder temp;
    std::string project;
    Common::Template::TemplateProjectsManager templates;
    Common::Webbing::WebProject web{nullptr, &templates};
};

} // namespace PageManagerTest

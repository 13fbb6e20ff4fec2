/*
 * A test fixture that creates a web project in a temporary folder, opens it, and then lets tests
 * write Page, PageItem and content rows straight through recordsets, so queries see exactly the
 * rows given. ItemRow describes one PageItem row with defaults. AddItem writes that row and then,
 * unless the kind is Neither, an Article or Database row with the same ID. The constructor writes
 * the project folder page that AddPage puts pages under. Items and LoadPage read rows back through
 * the project's managers, and the destructor closes the project.
 */
#pragma once

// An opened empty web project whose "Page", "PageItem", "Article" and "Database" rows the
// tests write directly, so the item queries are checked against rows exactly as given.
#include "Kavo/IO/TempFolder.h"
#include "Support/TestEngine.h"

#include "Common/ProjectCreation.h"
#include "Framework/COleDateTime.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebProject.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// g++ 12 reports members left out of a designated initializer even when they have
// defaults; rows here name only what a test cares about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace ItemTest {

// Neither writes a PageItem row with no content row.
enum class Kind { Article, Database, Neither };

// One row of "PageItem" with its content row.
struct ItemRow {
    long page = 0;
    // An empty optional leaves Area unset in the row; activeEnd works the same way.
    std::optional<CString> area = CString("main");
    long position = 0;
    CString name = "Item";
    // Left empty, ObjectID is not written to the row.
    CString objectID;
    Kind kind = Kind::Article;
    // Written as ArticleStyle or DatabaseStyle, depending on kind.
    CString style = "Text";
    bool active = true;
    long workflowState = 2;
    std::optional<COleDateTime> activeEnd;
    CString metaInfo;
};

class ItemFixture : public ::testing::Test {
protected:
    // The order matters: the project files are created, then Init and Load open them, and only
    // then can the folder page row be written. Its ID is kept for AddPage.
    ItemFixture() : project(temp("Sites/MySite")) {
        WebTest::CreateWebProject(project);
        web.Init();
        web.Load(project.c_str());
        folderID = AddPageRow(0, 1, "site", "");
    }
    ~ItemFixture() override { web.Close(); }

    Common::Webbing::WebPageItemManager& Items() { return *web.GetPageItemManager(); }
    Kavo::Data::DataConnection& Db() { return web.Settings.get_Connection(); }

    long AddPageRow(long parent, int type, const CString& objectID, const CString& templateName) {
        Kavo::Data::DataRecordset rs;
        rs.OpenForUpdate(Db(), "Page");
        rs.AddNew();
        // A row without a parent gets no ParentPageID and ProjectFolderID 0; any other row takes
        // the parent for both.
        if (parent) rs["ParentPageID"] = parent;
        rs["ProjectFolderID"] = parent ? parent : 0L;
        rs["Type"] = type;
        rs["Name"] = objectID;
        rs["ObjectID"] = objectID;
        rs["Template"] = templateName;
        rs["Active"] = true;
        rs["Visible"] = true;
        rs["BuildState"] = 1;
        rs["WorkflowState"] = 2;
        rs.Update();
        // The new row's ID is read back after Update.
        return Kavo::Convert::ToLong(rs["ID"]);
    }
    // A page below the project folder.
    long AddPage(const CString& objectID, const CString& templateName = CString()) {
        // Pages under the project folder get type 0 and the "site$" prefix on their object ID.
        return AddPageRow(folderID, 0, "site$" + objectID, templateName);
    }
    boost::shared_ptr<Common::Webbing::WebPage> LoadPage(long id) { return web.PageManager->GetPageByID(static_cast<int>(id)); }

    long AddItem(const ItemRow& row) {
        Kavo::Data::DataRecordset rs;
        rs.OpenForUpdate(Db(), "PageItem");
        rs.AddNew();
        rs["PageID"] = row.page;
        if (row.area) rs["Area"] = *row.area;
        rs["Position"] = row.position;
        rs["Name"] = row.name;
        if (!row.objectID.IsEmpty()) rs["ObjectID"] = row.objectID;
        rs["Active"] = row.active;
        rs["WorkflowState"] = row.workflowState;
        rs["DontCache"] = false;
        rs["AlwaysBuild"] = false;
        if (row.activeEnd) rs["ActiveEnd"] = _variant_t(*row.activeEnd);
        rs.Update();
        const long id = Kavo::Convert::ToLong(rs["ID"]);
        // Neither ends here, leaving the PageItem row without a content row.
        if (row.kind == Kind::Neither) return id;
        Kavo::Data::DataRecordset content;
        content.OpenForUpdate(Db(), row.kind == Kind::Article ? "Article" : "Database");
        content.AddNew();
        // The content row shares the ID of its PageItem row.
        content["ID"] = id;
        if (row.kind == Kind::Article) {
            content["ArticleStyle"] = row.style;
            content["ItemTemplate"] = "standard"; // storing an article needs one
            content["Meta_Info"] = row.metaInfo;
        } else {
            content["DatabaseStyle"] = row.style;
        }
        content.Update();
        return id;
    }

    // Members are set up in declaration order: the constructor builds project from temp, and web
    // takes the address of templates, so these must come first.
    TempFolder temp;
    std::string project;
    Common::Template::TemplateProjectsManager templates;
    Common::Webbing::WebProject web{nullptr, &templates};
    long folderID = 0;
};

} // namespace ItemTest

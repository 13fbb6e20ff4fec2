#pragma once

// A loaded web project in a temporary folder, with helpers that build page trees and
// read rows back directly.
#include "Web/Project/WebProjectFixture.h"

#include "Kavo/Convert.h"
#include "Kavo/Data/DataRecordset.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"

#include <gtest/gtest.h>

namespace WebTest {

using Common::Webbing::WebPage;
using Common::Webbing::WebProject;
using Common::Webbing::WebProjectFolder;
using PagePtr = boost::shared_ptr<WebPage>;
using FolderPtr = boost::shared_ptr<WebProjectFolder>;

class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        web.Init();
        web.Load(folder.Path().c_str());
    }
    void TearDown() override { web.Close(); }

    FolderPtr MakeFolder(const char* objectID, const char* name = "Folder") {
        FolderPtr projectFolder(new WebProjectFolder(&web));
        projectFolder->ObjectID = objectID;
        projectFolder->Name = name;
        projectFolder->Store();
        return projectFolder;
    }

    PagePtr MakePage(WebPage* parent, const char* name, long position = 0, bool active = true, bool visible = true) {
        PagePtr page(new WebPage(parent));
        page->Name = name;
        page->Position = position;
        page->Active = active;
        page->Visible = visible;
        page->Store();
        return page;
    }

    PagePtr Fetch(long id) {
        PagePtr page(new WebPage(&web));
        auto rows = Connection().Execute(Kavo::Data::Sql::Format("SELECT * FROM Page WHERE ID=%d", id));
        if (!rows.Eof()) page->Load(rows);
        return page;
    }

    long CountRows(const char* sql) {
        auto rows = Connection().Execute(sql);
        return Kavo::Convert::ToLong(rows[0]);
    }

    Kavo::Data::DataConnection& Connection() { return web.Settings.get_Connection(); }

    ProjectFolder folder;
    Common::Template::TemplateProjectsManager templates;
    WebProject web{nullptr, &templates};
};

} // namespace WebTest

#pragma once

// A loaded web project with a folder and a page, and helpers that make stored items and
// read them back through the item view.
#include "Web/Page/PageFixture.h"

#include "Kavo/Data/SqlQuote.h"
#include "Web/WebArticle.h"
#include "Web/WebDatabase.h"
#include "Web/WebPageItem.h"

namespace WebTest {

using Common::Webbing::WebArticle;
using Common::Webbing::WebDatabase;
using Common::Webbing::WebPageItem;
using ArticlePtr = boost::shared_ptr<WebArticle>;
using DatabasePtr = boost::shared_ptr<WebDatabase>;

class PageItemTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        web.Settings.put_UserName("editor");
        shop = MakeFolder("shop", "Shop");
        page = MakePage(shop.get(), "Home");
    }

    // A stored article in area "main"; it names its item template, so no template
    // project is needed.
    ArticlePtr MakeArticle(const char* name, WebPage* on = nullptr) {
        WebPage* const target = on ? on : page.get();
        ArticlePtr article(new WebArticle(target));
        article->PageID = target->ID;
        article->Area = "main";
        article->Name = name;
        article->ArticleStyleName = "News";
        article->ItemTemplateName = "Standard";
        article->Store();
        return article;
    }

    DatabasePtr MakeDatabase(const char* name, const CString& table = CString()) {
        DatabasePtr database(new WebDatabase(page.get()));
        database->PageID = page->ID;
        database->Area = "side";
        database->Name = name;
        database->DatabaseStyleName = "Products";
        database->put_FieldValuesXml(table);
        database->Store();
        return database;
    }

    // A fresh object loaded from the item's view row (left empty when there is none).
    template <typename Item> boost::shared_ptr<Item> Reload(long id) {
        boost::shared_ptr<Item> item(new Item(&web));
        auto rows = Connection().Execute(Kavo::Data::Sql::Format("SELECT * FROM PageItemView WHERE [PageItem].[ID]=%d", id));
        if (!rows.Eof()) item->Load(rows);
        return item;
    }

    // The first column of the first row as text; empty when there is no row.
    CString Text(const CString& sql) {
        auto rows = Connection().Execute(sql);
        return rows.Eof() || rows[0].IsNull() ? CString() : Kavo::Convert::ToString(rows[0]);
    }

    FolderPtr shop;
    PagePtr page;
};

} // namespace WebTest

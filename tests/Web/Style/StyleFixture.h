#pragma once

// A loaded web project and helpers that build article styles from "style" elements and
// read them back from their rows.
#include "Web/Page/PageFixture.h"

#include "Kavo/Data/SqlQuote.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebDatabaseStyle.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"
#include "Web/WebPageItemManager.h"

#include <vector>

namespace WebTest {

using Common::Webbing::WebArticleStyle;
using Common::Webbing::WebDatabaseStyle;
using Common::Webbing::WebGenericStyleFieldDefinitionBase;
using FieldDef = WebGenericStyleFieldDefinitionBase;
using ArticleStylePtr = boost::shared_ptr<WebArticleStyle>;

class StyleTest : public PageTest {
protected:
    // A style of this project whose definitions come from the "style" elements given.
    ArticleStylePtr StyleOf(const CString& elements) {
        ArticleStylePtr style(new WebArticleStyle(&web));
        style->put_FieldDefsXml("<?xml version='1.0' encoding='UTF-8'?><styles>" + elements + "</styles>");
        return style;
    }

    // The stored style of that name, freshly read (empty when there is no row).
    ArticleStylePtr Reload(const CString& name) { return web.PageItemManager->GetArticleStyleByName(name); }

    // The names of the style's definitions in list order.
    static std::vector<CString> Names(const WebArticleStyle& style) {
        std::vector<CString> names;
        for (const auto& definition : style.FieldDefs) names.push_back(definition->Name);
        return names;
    }

    CString FieldDefsColumn(const CString& name) {
        auto rows =
            Connection().Execute(Kavo::Data::Sql::Format("SELECT FieldDefs FROM ArticleStyle WHERE Name='%s'", name));
        return rows.Eof() ? CString() : rows.GetText("FieldDefs");
    }
};

} // namespace WebTest

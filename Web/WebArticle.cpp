#include "Web/WebArticle.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/DataTransactionGuard.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Exception.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlException.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebAttribute.h"
#include "Web/WebAttributeManager.h"
#include "Web/WebDependencyManager.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebProject.h"

#include <list>
#include <string_view>
#include <vector>

namespace Common::Webbing {
namespace {

using Kavo::Data::DataRecordset;
using namespace KtCommonWebTemplate::Resources;
namespace Sql = Kavo::Data::Sql;

Kavo::Data::DataConnection& Connection(WebProject* web) {
    if (!web) throw Kavo::ApplicationException("The article belongs to no web project.");
    return web->Settings.get_Connection();
}

WebDependencyManager* Dependencies(WebProject* web) { return web ? web->DependencyManager : nullptr; }

} // namespace

// The base has reset its part and the article's own fields start empty, as Reset leaves
// them: listings make articles by the thousand, so the base part is not reset twice.
WebArticle::WebArticle(WebProject* const web) : WebPageItem(ItemTypeArticle, web) {}

WebArticle::WebArticle(WebPage* const page) : WebPageItem(ItemTypeArticle, page) {}

WebArticle::WebArticle(const WebArticle& other) = default;
WebArticle& WebArticle::operator=(const WebArticle& other) = default;
WebArticle::~WebArticle() = default;

void WebArticle::Reset() {
    WebPageItem::Reset();
    ArticleStyleName.Empty();
    ItemTemplateName.Empty();
    MetaInfo.Empty();
    Values.clear();
    Excerpt.Empty();
    Index.Empty();
}

void WebArticle::Load(DataRecordset& row) {
    WebPageItem::Load(row);
    // In the order of the item view's columns: each is then found without a name lookup.
    ArticleStyleName = row.GetText("ArticleStyle");
    ItemTemplateName = row.GetText("ItemTemplate");
    const CString values = row.GetText("Article.FieldValues");
    if (!m_renderingDeferred) {
        MetaInfo = row.GetText("Meta_Info");
        Excerpt = row.GetText("Excerpt");
    }
    Index = m_indexDeferred ? CString() : row.GetText("Article.Index");
    // Loading merges into the map: start from the row's values alone.
    Values.clear();
    LoadValuesOfRow(values.view());
}

void WebArticle::LoadRenderingContent(DataRecordset& row) {
    ArticleStyleName = row.GetText(RenderingContentColumn + 1);
    ItemTemplateName = row.GetText(RenderingContentColumn + 2);
    Index.Empty();
    Values.clear();
    std::string_view values;
    if (row.GetTextView(RenderingContentColumn + 3, values)) {
        LoadValuesOfRow(values);
        return;
    }
    const CString copied = row.GetText(RenderingContentColumn + 3);
    LoadValuesOfRow(copied.view());
}

void WebArticle::LoadValuesOfRow(std::string_view xml) {
    try {
        LoadValueText(xml);
    } catch (const Kavo::Xml::XmlException& e) {
        if (!e.IsParseError()) throw;
        // Say which article is damaged; the position stays that in the stored text.
        CString description = e.GetMessage();
        const int at = description.Find(" at line ");
        if (at >= 0) description = description.Left(at);
        CString message;
        message.Format("The field values of the article '%s' (ID %d) are not well-formed XML: %s", Name, ID, description);
        throw Kavo::Xml::XmlException::ParseError(message, e.GetOffset(), e.GetLine(), e.GetColumn());
    }
}

void WebArticle::ReadLeftOutContent(WebProject* const web, long id) {
    DataRecordset row =
        Connection(web).Execute(Sql::Format("SELECT [Meta_Info],[Excerpt] FROM [Article] WHERE [ID]=%d", id));
    if (row.Eof()) return;
    MetaInfo = row.GetText("Meta_Info");
    Excerpt = row.GetText("Excerpt");
}

void WebArticle::ChooseItemTemplate() {
    if (!ItemTemplateName.IsEmpty()) return;
    std::vector<CString> names;
    WebProject* const web = GetWeb();
    if (web && web->TemplateProjectsManager)
        web->TemplateProjectsManager->GetIntersectItemTemplatesNames(ArticleStyleName, names);
    if (names.empty()) RaiseMessage<Kavo::ApplicationException>(IDS_ARTICLE_NO_ITEMTEMPLATE, ArticleStyleName);
    ItemTemplateName = names.front();
    for (const CString& name : names) {
        CString lower = name;
        if (lower.MakeLower() == "standard") {
            ItemTemplateName = name;
            break;
        }
    }
}

void WebArticle::Store() {
    ChooseItemTemplate();
    StoreWithContent("Article", "SELECT * FROM Article WHERE Article.ID=%d", [this](DataRecordset& row) {
        row["ArticleStyle"] = ArticleStyleName;
        row["ItemTemplate"] = ItemTemplateName;
        row["FieldValues"] = StoreValues();
        row["Meta_Info"] = MetaInfo;
        // Shortened to fit its column, if it has a size, never inside a character.
        const long excerptSize = row.GetFieldDefinedSize("Excerpt");
        if (excerptSize > 0) Excerpt = StringHelper::LeftCharacters(Excerpt, excerptSize);
        row["Excerpt"] = Excerpt;
        row["Index"] = Index;
    });
}

void WebArticle::Delete() {
    if (IsEmpty()) {
        DeleteWithContent("DELETE FROM Article WHERE ID=%d"); // announces, deletes nothing
        return;
    }
    // The article's attributes go with it, all or nothing.
    auto& connection = Connection(GetWeb());
    Kavo::Data::DataTransactionGuard transaction = connection.BeginTransaction();
    DeleteWithContent("DELETE FROM Article WHERE ID=%d");
    connection.Execute(Sql::Format("DELETE FROM Attribute WHERE ArticleID=%d", ID));
    if (GetWeb()->AttributeManager) GetWeb()->AttributeManager->ClearCache();
    transaction.Commit();
}

void WebArticle::StorePosition() { StorePositionAnnounced(); }

void WebArticle::AnnounceChange(bool before, bool deleting) {
    if (WebDependencyManager* const dependencies = Dependencies(GetWeb()))
        dependencies->CheckDependencies(this, before, deleting);
}

void WebArticle::AnnouncePositionChange(bool before) {
    if (WebDependencyManager* const dependencies = Dependencies(GetWeb()))
        dependencies->CheckDependenciesPosition(this, before, false);
}

void WebArticle::UpdateCalculatedFields() {
    Excerpt.Empty();
    Index.Empty();
    const boost::shared_ptr<WebArticleStyle> style = GetStyle();
    if (style->FieldDefs.empty()) return;

    // Looking values up by field name inserts the missing ones, so every field of the
    // style gets stored.
    const auto& first = style->FieldDefs.front();
    CString excerpt = first->FormatString(Values[first->Name]);
    excerpt.Trim();
    excerpt = StringHelper::StripHtmlEntities(StringHelper::StripHtmlTags(excerpt));
    excerpt.Replace('\r', ' ');
    excerpt.Replace('\n', ' ');
    excerpt.Replace('\t', ' ');
    excerpt.Replace("  ", " ");
    excerpt.Replace("  ", " ");
    Excerpt = excerpt;

    for (const auto& definition : style->FieldDefs) {
        Index += definition->FormatString(Values[definition->Name]);
        Index += " ";
    }
}

void WebArticle::Validate(int part) {
    WebPageItem::Validate(part);
    ValidateItem(part, IDS_ARTICLE_VALIDITY_ORDER, IDS_ARTICLE_OBJECTID_IN_USE, IDS_ARTICLE_OBJECTID_INVALID);
}

boost::shared_ptr<WebPageItem> WebArticle::Clone() const { return boost::shared_ptr<WebPageItem>(new WebArticle(*this)); }

void WebArticle::CopyAndStoreDeepFrom(const WebPageItem* const source, const WebPage* const page) {
    const auto* const article = dynamic_cast<const WebArticle*>(source);
    if (!article) throw Kavo::ApplicationException("Only an article can be copied into an article.");
    WebProject* const ownWeb = m_web;
    WebArticle::operator=(*article);
    m_web = ownWeb;
    // The source's attributes, read before anything is written (the source may be in
    // another project), are copied with it, all or nothing.
    std::list<WebAttribute> attributes;
    if (article->ID > 0 && article->GetWeb()) {
        DataRecordset rows = Connection(article->GetWeb())
                                 .Execute(Sql::Format("SELECT * FROM Attribute WHERE ArticleID=%d ORDER BY [ID]", article->ID));
        for (; !rows.Eof(); rows.MoveNext()) {
            attributes.emplace_back(this);
            attributes.back().Load(rows);
        }
    }
    Kavo::Data::DataTransactionGuard transaction = Connection(GetWeb()).BeginTransaction();
    WebPageItem::CopyAndStoreDeepFrom(source, page);
    try {
        for (WebAttribute& attribute : attributes) {
            attribute.ID = 0;
            attribute.ArticleID = ID;
            attribute.Store();
        }
        transaction.Commit();
    } catch (...) {
        ID = 0; // the copy's rows are rolled back
        throw;
    }
}

CString WebArticle::CalcExcerpt() const {
    CString excerpt = WebPageItem::CalcExcerpt();
    excerpt += Index;
    excerpt += " ";
    for (const auto& [name, value] : Values) {
        excerpt += Kavo::Convert::ToString(value);
        excerpt += " ";
    }
    return excerpt;
}

boost::shared_ptr<WebArticleStyle> WebArticle::GetStyle() const {
    WebProject* const web = GetWeb();
    if (web && web->PageItemManager) return web->PageItemManager->GetArticleStyleByName(ArticleStyleName);
    boost::shared_ptr<WebArticleStyle> style(new WebArticleStyle(GetWeb()));
    DataRecordset row =
        Connection(GetWeb()).Execute(Sql::Format("SELECT * FROM ArticleStyle WHERE Name='%s'", ArticleStyleName));
    if (!row.Eof()) style->Load(row);
    return style;
}

boost::shared_ptr<WebStyleBase> WebArticle::GetElementStyle() { return GetStyle(); }

CString WebArticle::GetRawFieldValuesXml() const {
    if (IsEmpty()) return CString();
    DataRecordset row = Connection(GetWeb()).Execute(Sql::Format("SELECT [FieldValues] FROM [Article] WHERE [ID]=%d", ID));
    return row.Eof() ? CString() : row.GetText("FieldValues");
}

void WebArticle::LoadValues(const CString& xml) { LoadValueText(xml.view()); }

void WebArticle::LoadValueText(std::string_view xml) {
    if (xml.empty()) return;
    // Text read from the database is valid UTF-8 already (the data layer repairs it on read),
    // so the check for legacy encodings that loading from outside needs is left out; and no
    // document is built, as this runs for every article of every list. Stored in name order,
    // so the end is the right hint for each.
    Kavo::Xml::DomDocument::ForEachChildText(
        xml, "fields", "field", "name",
        [](void* context, CString&& name, CString&& text) {
            auto& values = *static_cast<FieldValueMap*>(context);
            // The usual case, a name after all before, builds the value in its node.
            if (values.empty() || values.rbegin()->first < name)
                values.emplace_hint(values.end(), std::move(name), std::move(text));
            else
                values.insert_or_assign(std::move(name), _variant_t(std::move(text)));
        },
        &Values);
}

CString WebArticle::StoreValues() const {
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("fields");
    IXMLDOMElementPtr root = document.GetDocumentElement();
    for (const auto& [name, value] : Values) {
        // The XML layer refuses text that is not UTF-8; the user needs to know which field.
        try {
            IXMLDOMElementPtr field = root.AppendChild(document.CreateElement("field"));
            field.SetAttribute("name", name);
            const CString text = Kavo::Convert::ToString(value);
            field.AppendChild(name.IsEmpty() ? document.CreateTextNode(text) : document.CreateCDATASection(text));
        } catch (const Kavo::Xml::XmlException& e) {
            CString message;
            message.Format("The field '%s' of the article '%s' cannot be stored: %s",
                           StringHelper::ReplaceInvalidUtf8(name.view()), Name, CString(e.what()));
            throw Kavo::Xml::XmlException(message);
        }
    }
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

CString WebArticle::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebPageItem::Dump(indentLevel));
    text << "ArticleStyleName = " << ArticleStyleName << "\n";
    text << "ItemTemplateName = " << ItemTemplateName << "\n";
    text << "MetaInfo = " << MetaInfo << "\n";
    text << "Values.size = " << static_cast<long>(Values.size()) << "\n";
    return std::move(text).ToString();
}

} // namespace Common::Webbing

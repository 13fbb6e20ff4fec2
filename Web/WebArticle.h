#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Web/IDynamicDialogPartProvider.h"
#include "Web/WebPageItem.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string_view>

namespace Common::Webbing {

class WebArticleStyle;
class WebStyleBase;
class WebPage;
class WebProject;

// A page item holding content shaped by an article style: one value per field of the
// style, kept in Values and stored as XML in the "Article" row, together with the name
// of the item template that renders it, a meta-information text and two texts computed
// from the values (Excerpt and Index). Store writes the PageItem row and the Article row
// in one transaction and announces itself to the project's dependency manager, if any.
// Raises ValidationException 6274, 6275, 6298 from Validate and
// Kavo::ApplicationException 6273 when no item template fits its style; database and
// XML failures pass through; a stored FieldValues text that is not well-formed XML makes
// Load raise Kavo::Xml::XmlException with its position. Values for fields the style does
// not have are kept and stored back. Single-threaded.
class KTWEB_API WebArticle : public WebPageItem, public IDynamicDialogPartProvider {
public:
    // Ordered by byte-wise, case-sensitive comparison of the field names.
    using FieldValueMap = IDynamicDialogPartProvider::ElementValueMap;

    explicit WebArticle(WebProject* const web);
    explicit WebArticle(WebPage* const page);
    WebArticle(const WebArticle& other);
    WebArticle& operator=(const WebArticle& other);
    ~WebArticle() override;

    void Store() override;
    // Removes the PageItem row, the backpack pairs, the Article row and the article's
    // attributes, in one transaction.
    void Delete() override;
    CString Dump(unsigned int indentLevel) const override;
    // From a PageItemView row; the values are read from "Article.FieldValues".
    void Load(Kavo::Data::DataRecordset& row) override;
    using WebPageItem::Store;
    void Reset() override;
    // Group 1 (or -1): validity period order (6274), object id taken (6275), object id
    // invalid (6298).
    void Validate(int part) override;
    using WebPageItem::Validate;
    boost::shared_ptr<WebPageItem> Clone() const override;
    // source must be an article (Kavo::ApplicationException otherwise). Its attributes are
    // copied too, all in one transaction.
    void CopyAndStoreDeepFrom(const WebPageItem* const source, const WebPage* const page) override;
    void StorePosition() override;
    // Excerpt: the display text of the style's first field as plain text on one line;
    // Index: the display texts of all fields. Fields without a value get an empty one.
    void UpdateCalculatedFields() override;
    // The item's text, Index, then every value, each followed by a blank.
    CString CalcExcerpt() const override;

    // The article style named by ArticleStyleName; an empty style when there is none.
    boost::shared_ptr<WebArticleStyle> GetStyle() const;
    // GetStyle() for the editing dialog.
    boost::shared_ptr<WebStyleBase> GetElementStyle() override;
    // The values for editing in place.
    FieldValueMap& GetElementValues() override { return Values; }
    bool IsElementEmpty() const override { return IsEmpty(); }
    // The stored FieldValues text; empty for an unstored article (no query then).
    CString GetRawFieldValuesXml() const;

    CString ArticleStyleName;
    CString ItemTemplateName;
    CString MetaInfo;
    FieldValueMap Values;
    CString Excerpt;
    CString Index;

protected:
    // The "fields" document of the FieldValues column. Loading overwrites the entries it
    // names and keeps the others; it takes the column's text as read, which is valid UTF-8.
    void LoadValues(const CString& xml) override;
    CString StoreValues() const override;
    void AnnounceChange(bool before, bool deleting) override;
    void ReadLeftOutContent(WebProject* const web, long id) override;
    void LoadRenderingContent(Kavo::Data::DataRecordset& row) override;
    void AnnouncePositionChange(bool before) override;

    // Picks ItemTemplateName when it is empty: "standard" (any letter case) or else the
    // first of the names every linked template project offers for the style.
    void ChooseItemTemplate();

private:
    // LoadValues over a view of the text.
    void LoadValueText(std::string_view xml);
    // LoadValueText for a loaded row: a damaged text is reported with the article's name.
    void LoadValuesOfRow(std::string_view xml);
};

} // namespace Common::Webbing

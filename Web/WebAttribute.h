#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

namespace Common::Webbing {

class WebProject;
class WebPage;
class WebArticle;

// One row of "Attribute": a named text value for the host's page generator, at one of
// three scopes: the whole project (global: PageID and ArticleID both 0, NULL in the
// table), one page (PageID) or one article (ArticleID). Pages look names up through
// WebPage::GetAttributeByName, which climbs the tree to the global attributes.
// Store and Delete do not validate; the caller validates first. Storing or deleting an
// attribute empties the attribute manager's cache, so lookups see the change at once.
// Single-threaded.
class KTWEB_API WebAttribute : public WebEntityBase {
public:
    // The context the object was made in (GetMode), not the scope of a loaded row.
    enum AttributeModeEnum {
        AttributeModeGlobal = 0,
        AttributeModePage = 1,
        AttributeModeArticle = 2,
    };

    // page and article may be null; neither is owned.
    WebAttribute(WebProject* const web, WebPage* const page, WebArticle* const article);
    // Made for the page (project of the page): stored with the page's ID when PageID is 0.
    explicit WebAttribute(WebPage* const page);
    // Made for the article: stored with the article's ID when ArticleID is 0.
    explicit WebAttribute(WebArticle* const article);
    WebAttribute(const WebAttribute& other);
    WebAttribute& operator=(const WebAttribute& other);
    ~WebAttribute() override;

    // In one write transaction: the row of ID, or a new one (ID read back).
    void Store() override;
    void Delete() override;
    bool IsEmpty() const override { return ID < 1; }
    CString Dump(unsigned int indentLevel) const override;
    // 0 the name; 1 the value on one line (line breaks and double blanks become one
    // blank); 2 "Yes" or "No" for Entail.
    _variant_t GetColumnDisplayText(int column) const override;
    using WebEntityBase::GetColumnDisplayText;
    unsigned int GetDisplayIcon() const override;
    // 0 the names, 1 the values, letter case ignored.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebEntityBase::CompareColumn;
    void Load(Kavo::Data::DataRecordset& recordset) override;
    using WebEntityBase::Store;
    // Category stays.
    void Reset() override;
    // A name is required (6278).
    void Validate() override;
    using WebEntityBase::Validate;

    // Page when made with a page, else article when made with an article, else global.
    AttributeModeEnum GetMode() const;
    // "global", "page", "article"; empty for any other value.
    static CString GetStringFromMode(AttributeModeEnum mode);
    // Exact (case-sensitive) inverse of GetStringFromMode; anything else is global.
    static AttributeModeEnum GetModeFromString(const CString& text);

    // A new empty page or article of the project, not the owner: look the owner up by
    // PageID or ArticleID through the page or page item manager.
    boost::shared_ptr<WebPage> GetPage() const;
    boost::shared_ptr<WebArticle> GetArticle() const;

    long ID;
    long ArticleID;
    long PageID;
    // Grouping text for the host's lists; not stored.
    CString Category;
    CString Name;
    CString Value;
    // Meant for the pages below as well; the lookup up the tree does not use it.
    bool Entail;

private:
    WebPage* m_page = nullptr;
    WebArticle* m_article = nullptr;
};

} // namespace Common::Webbing

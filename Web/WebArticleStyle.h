#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebStyleBase.h"

namespace Common::Webbing {

class WebProject;

// The style of articles: a row of the table "ArticleStyle". Store(newName) writes the
// row under newName, moving a stored style's row to it. Database failures pass through.
// Single-threaded.
class KTWEB_API WebArticleStyle : public WebStyleBase {
public:
    // 0 and 1 are kinds the host gives meaning; 2 stands for every kind in listings.
    enum KindEnum {
        KindDefault = 0,
        KindAlternative = 1,
        KindAll = 2,
    };

    explicit WebArticleStyle(WebProject* const web);
    WebArticleStyle(const WebArticleStyle& other);
    WebArticleStyle& operator=(const WebArticleStyle& other);
    ~WebArticleStyle() override;

    // Store(Name).
    void Store() override;
    bool IsEmpty() const override { return WebStyleBase::IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& row) override;
    using WebStyleBase::Store;
    void Reset() override;
    // Writes the row of the style (a new one for an empty style) under newName.
    virtual void Store(const CString& newName);

    // The name that stands for "no article style".
    static CString None() { return "-"; }

    KindEnum Kind;
    // Order of the style in listings (then by name).
    long OrderPosition;
};

} // namespace Common::Webbing

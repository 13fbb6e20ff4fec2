#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Web/WebStyleBase.h"

namespace Common::Webbing {

class WebProject;

// The style of articles: a row of the table "ArticleStyle". Store(newName) writes the
// row under newName, moving a stored style's row to it (the name is not checked; Rename
// checks it). Rename raises ValidationException 6276 for a name another style has and
// then changes nothing. Neither touches the items or item templates that name the style.
// A style whose row another writer changed or deleted since this object read it is not
// stored (Kavo::Data::ConcurrencyException, see WebEntityBase). Database failures pass
// through. Single-threaded.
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
    // Removes the row (an empty style runs no statement), then resets the style.
    void Delete() override;
    bool IsEmpty() const override { return WebStyleBase::IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    void Load(Kavo::Data::DataRecordset& row) override;
    using WebStyleBase::Store;
    void Reset() override;
    // Writes the row of the style (a new one for an empty style) under newName. On
    // failure the style keeps its old name.
    virtual void Store(const CString& newName);

    // Gives the style another name: nothing for its own name (compared case-sensitively),
    // 6276 when a style of that name exists (in any letter case), an insert for a style
    // never stored, else an update of the name only.
    void Rename(const CString& newName);
    // The first multi-line text field (plain, with breaks or HTML), offered for editing in
    // an external editor; empty when there is none.
    FieldDefPtr GetExternEditStyleField() const;

    // The name that stands for "no article style".
    static CString None() { return "-"; }

    KindEnum Kind;
    // Order of the style in listings (then by name); kept as read.
    long OrderPosition;
};

} // namespace Common::Webbing

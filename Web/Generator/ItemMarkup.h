#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Common::Webbing::Generator {

// The markup of item and grid templates that names a value of the item or page being
// rendered. Every element is empty ("/>") and lives in the kt: namespace of kt:grid:
//   <kt:field name="Title"/>       the field's display text (HTML-escaped unless the
//                                  field's type holds markup)
//   <kt:label name="Title"/>       the field's label, escaped
//   <kt:page-name/>                the page's name, escaped
//   <kt:page-url/>                 the page's URL relative to the page being written
//   <kt:item-name/>                the item's name, escaped
//   <kt:date format="%Y-%m-%d"/>   the item's (or page's) change date; the format is that
//                                  of COleDateTime::Format, "%Y-%m-%d" when absent
// Attribute values are quoted with " or '. kt:grid and kt:param are left as they stand
// (they belong to page templates); any other kt: element is malformed.
struct ItemMarkup {
    enum KindEnum { KindField, KindLabel, KindPageName, KindPageUrl, KindItemName, KindDate };
    KindEnum Kind = KindField;
    std::size_t Begin = 0; // the "<"
    std::size_t End = 0;   // just past "/>"
    CString Name;          // kt:field and kt:label
    CString Format;        // kt:date
};

// A kt: element that could not be read: its 1-based line in the scanned text and why.
struct MarkupProblem {
    int Line = 0;
    CString Message;
};

struct ItemMarkupScan {
    std::vector<ItemMarkup> Elements;   // left to right
    std::vector<MarkupProblem> Problems; // each malformed element also becomes a blank range
    std::vector<std::pair<std::size_t, std::size_t>> Malformed; // [begin, end) of each problem
};

// Every element of text, left to right, in time linear in its length. A malformed
// element (unknown name, missing or duplicate attribute, no "/>" before the next "<")
// is reported with its line and spans up to its ">" (or the next "<" when none comes first).
KTWEB_API ItemMarkupScan ScanItemMarkup(std::string_view text);

// What the markup asks of the item and page being rendered.
class KTWEB_API IItemMarkupValues {
public:
    virtual ~IItemMarkupValues() = default;
    // False when the item has no such field. isMarkup: the text goes out as it stands.
    virtual bool GetFieldText(const CString& name, CString& text, bool& isMarkup) const = 0;
    // The field's text appended to out as a page shows it: as it stands when it holds
    // markup, else escaped. False when the item has no such field. By default through
    // GetFieldText; an item whose values are at hand appends them without a copy.
    virtual bool AppendFieldText(std::string& out, const CString& name) const;
    // False when the item has no such field.
    virtual bool GetFieldLabel(const CString& name, CString& label) const = 0;
    virtual CString GetPageName() const = 0;
    virtual CString GetPageUrl() const = 0;
    virtual CString GetItemName() const = 0;
    virtual COleDateTime GetDate() const = 0;
};

// text with each element replaced by its value and each malformed element left out;
// problems (when given) gets the malformed elements and the fields that do not exist.
KTWEB_API CString RenderItemMarkup(std::string_view text, const IItemMarkupValues& values,
                                   std::vector<MarkupProblem>* problems);

// The same with scan, ScanItemMarkup(text) made beforehand: a template used for many
// items is scanned once.
KTWEB_API CString RenderItemMarkup(std::string_view text, const ItemMarkupScan& scan, const IItemMarkupValues& values,
                                   std::vector<MarkupProblem>* problems);

// The same appended to out: a page is written into one buffer.
KTWEB_API void AppendItemMarkup(std::string& out, std::string_view text, const ItemMarkupScan& scan,
                                const IItemMarkupValues& values, std::vector<MarkupProblem>* problems);

// & < > " ' as character references; everything else as it stands.
KTWEB_API CString EscapeHtml(std::string_view text);

// EscapeHtml(text) appended to out.
KTWEB_API void AppendEscapedHtml(std::string& out, std::string_view text);

} // namespace Common::Webbing::Generator

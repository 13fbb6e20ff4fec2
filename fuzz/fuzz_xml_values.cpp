// XML value blocks and field definitions. Properties: the field values of an article,
// and the import and export values of a page item, stored as their XML and loaded again
// give the same values (the store may refuse a value with the library's exception, but
// what it stores must load); field definitions stored and loaded give the same
// definitions; any text given as a style's definitions either is refused or loads into
// definitions whose XML is stored, loaded and stored again unchanged.
#include "FuzzCheck.h"

#include "Framework/COleDateTime.h"
#include "Kavo/Convert.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

using Common::Webbing::WebArticle;
using Common::Webbing::WebArticleStyle;
using FieldDef = Common::Webbing::WebGenericStyleFieldDefinitionBase;
using FuzzCheck::Check;
using FuzzCheck::MustSucceed;
using FuzzCheck::Refusable;

// The value block operations are the article's own; the harness calls them directly.
struct Article : WebArticle {
    // The cast gives the null pointer the project pointer type, which selects the constructor that
    // takes a project.
    Article() : WebArticle(static_cast<Common::Webbing::WebProject*>(nullptr)) {}
    using WebArticle::LoadImportExportValues;
    using WebArticle::LoadValues;
    using WebArticle::StoreImportExportValues;
    using WebArticle::StoreValues;
};

// The text may be empty and may hold any bytes, NUL included, up to maxLength characters.
CString Text(FuzzedDataProvider& data, std::size_t maxLength) {
    return CString(data.ConsumeRandomLengthString(maxLength));
}

// One of five value kinds is chosen; the date's day stops at 28 so that every drawn date is valid
// in every month.
_variant_t SomeValue(FuzzedDataProvider& data) {
    switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0: return _variant_t(data.ConsumeIntegral<long long>());
    case 1: return _variant_t(data.ConsumeFloatingPoint<double>());
    case 2: return _variant_t(data.ConsumeBool());
    case 3:
        return _variant_t(COleDateTime(data.ConsumeIntegralInRange(100, 9999), data.ConsumeIntegralInRange(1, 12),
                                       data.ConsumeIntegralInRange(1, 28), data.ConsumeIntegralInRange(0, 23),
                                       data.ConsumeIntegralInRange(0, 59), data.ConsumeIntegralInRange(0, 59)));
    default: return _variant_t(Text(data, 256));
    }
}

void ArticleValues(FuzzedDataProvider& data) {
    Article article;
    const int count = data.ConsumeIntegralInRange(0, 6);
    // A repeated name overwrites the earlier value, so the map can end up holding fewer than count
    // entries; the checks compare map sizes, not count.
    for (int i = 0; i < count; ++i) {
        const CString name = Text(data, 32);
        article.Values[name] = SomeValue(data);
    }
    CString xml;
    // A refused store ends this run; but what the store does return must load without an
    // exception.
    if (!Refusable([&] { xml = article.StoreValues(); })) return;
    Article loaded;
    MustSucceed([&] { loaded.LoadValues(xml); }, "stored values load", xml.view());
    Check(loaded.Values.size() == article.Values.size(), "as many values load as were stored", xml.view());
    for (const auto& [name, value] : article.Values) {
        const auto found = loaded.Values.find(name);
        Check(found != loaded.Values.end(), "every stored value loads under its name", name.view());
        const CString stored = Kavo::Convert::ToString(value);
        // Values are compared by their text from Convert::ToString, so a value that loads under
        // another variant kind still passes when its text matches.
        Check(Kavo::Convert::ToString(found->second) == stored, "a value loads as it was stored",
              name.str() + " = " + stored.str() + "\n" + xml.str());
    }

    // The same article and loaded object are reused for the import and export block; the maps are
    // compared whole, so an extra or missing key fails.
    for (int i = data.ConsumeIntegralInRange(0, 3); i > 0; --i)
        article.ImportValues[Text(data, 32)] = Text(data, 64);
    for (int i = data.ConsumeIntegralInRange(0, 3); i > 0; --i)
        article.ExportValues[Text(data, 32)] = Text(data, 64);
    if (!Refusable([&] { xml = article.StoreImportExportValues(); })) return;
    MustSucceed([&] { loaded.LoadImportExportValues(xml); }, "stored import and export values load", xml.view());
    Check(loaded.ImportValues == article.ImportValues, "import values load as stored", xml.view());
    Check(loaded.ExportValues == article.ExportValues, "export values load as stored", xml.view());
}

void StoredDefinitionsLoad(FuzzedDataProvider& data) {
    WebArticleStyle style(nullptr);
    style.Name = "Fuzz";
    const int count = data.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < count; ++i) {
        // Any of the type numbers 0 to 11 is cast to the enum; Create may return null for some,
        // and those are skipped, so the style can end up with no definitions.
        const auto type = static_cast<FieldDef::FieldTypeEnum>(data.ConsumeIntegralInRange(0, 11));
        const FieldDef::Ptr field = FieldDef::Create(type, &style);
        if (!field) continue;
        field->Name = Text(data, 32);
        field->Label = Text(data, 64);
        field->DefaultValue = Text(data, 64);
        field->Validation = Text(data, 32);
        field->ValidationFlags = Text(data, 8);
        field->HelpText = Text(data, 64);
        field->Required = data.ConsumeBool();
        field->Position = data.ConsumeIntegral<int>();
        field->Width = data.ConsumeFloatingPoint<double>();
        // What loading fills in by rule: the name as label, the standard help of a required field.
        if (field->Label.IsEmpty()) field->Label = field->Name;
        if (field->Required && field->HelpText.IsEmpty()) field->HelpText = field->GetStandardHelpText();
        field->Store();
    }
    CString xml;
    // Getting the XML may be refused, which ends the run; the XML it does return must load into a
    // fresh style.
    if (!Refusable([&] { xml = style.get_FieldDefsXml(); })) return;
    WebArticleStyle loaded(nullptr);
    MustSucceed([&] { loaded.put_FieldDefsXml(xml); }, "stored definitions load", xml.view());
    Check(loaded.GetFieldCount() == style.GetFieldCount(), "as many definitions load as were stored", xml.view());
    // Definitions are matched by ID, not by position, and compared by their Dump(0) text.
    for (const FieldDef::Ptr& field : style.FieldDefs) {
        const FieldDef::Ptr again = loaded.GetFieldByID(field->ID);
        Check(again != nullptr, "every stored definition loads with its ID", xml.view());
        Check(again->Dump(0) == field->Dump(0), "a definition loads as it was stored",
              field->Dump(0).str() + "\n--- loaded as\n" + again->Dump(0).str());
    }
}

// The raw input is never compared with the output; the first stored XML is the reference, and a
// second load and store must reproduce it byte for byte.
void GivenDefinitionsText(const std::string& text) {
    WebArticleStyle style(nullptr);
    if (!Refusable([&] { style.put_FieldDefsXml(CString(text)); })) return;
    CString xml;
    if (!Refusable([&] { xml = style.get_FieldDefsXml(); })) return;
    WebArticleStyle loaded(nullptr);
    MustSucceed([&] { loaded.put_FieldDefsXml(xml); }, "stored definitions load", xml.view());
    Check(loaded.get_FieldDefsXml() == xml, "definitions stored, loaded and stored again are unchanged", xml.view());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    // The first byte chooses the test; the third case turns every remaining byte into definitions
    // text.
    switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0: ArticleValues(data); break;
    case 1: StoredDefinitionsLoad(data); break;
    default: GivenDefinitionsText(data.ConsumeRemainingBytesAsString()); break;
    }
    return 0;
}

#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

#include <vector>

namespace Common::Webbing {

// A list field (type "list"): the user picks one of Values. With the subtype
// "list-formasset" the entries are the names of the project's forms, read from the asset
// manager on load (the stored entries are ignored), and a value is a form link that
// displays as message 6244 with the form's name. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionList
    : public WebGenericStyleFieldDefinitionOf<WebGenericStyleFieldDefinitionList> {
public:
    ~WebGenericStyleFieldDefinitionList() override;

    CString FormatString(const _variant_t& value) const override;

    // Whether the value may be edited freely (interpreted by the editing application).
    bool CanEdit;
    double Height;
    std::vector<CString> Values;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionList(WebStyleBase* style);
    WebGenericStyleFieldDefinitionList(const WebGenericStyleFieldDefinitionList& other);

    void ResetOwnFields() override;
    void LoadOwnFields(const IXMLDOMNodePtr& node) override;
    void StoreOwnFields(const IXMLDOMElementPtr& element) override;
    void DumpOwnFields(Kavo::Text::StringBuilder& text) const override;
};

} // namespace Common::Webbing

#pragma once

#include "Framework/Export.h"
#include "Web/WebGenericStyleFieldDefinitionBase.h"

#include <vector>

namespace Common::Webbing {

// A list field (type "list"): the user picks one of Values. With the subtype
// "list-formasset" the entries are the names of the project's forms, read from the asset
// manager on load (the stored entries are ignored), and a value is a form link that
// displays as message 6244 with the form's name. Errors as the base. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionList : public WebGenericStyleFieldDefinitionBase {
public:
    ~WebGenericStyleFieldDefinitionList() override;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style);
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(WebGenericStyleFieldDefinitionList& other);

    CString Dump(unsigned int indentLevel) const override;
    void Reset() override;
    void Load(const IXMLDOMNodePtr& node) override;
    using WebGenericStyleFieldDefinitionBase::Load;
    void Store(const IXMLDOMElementPtr& element) override;
    using WebGenericStyleFieldDefinitionBase::Store;
    CString FormatString(const _variant_t& value) const override;
    Ptr CloneInto(WebStyleBase* style) const override;

    // Whether the value may be edited freely (interpreted by the editing application).
    bool CanEdit;
    double Height;
    std::vector<CString> Values;

private:
    friend class WebGenericStyleFieldDefinitionBase;
    explicit WebGenericStyleFieldDefinitionList(WebStyleBase* style);
    WebGenericStyleFieldDefinitionList(const WebGenericStyleFieldDefinitionList& other);
};

} // namespace Common::Webbing

#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Kavo/Xml/XmlDom.h"

#include <boost/shared_ptr.hpp>

#include <utility>

namespace Kavo::Text {
class StringBuilder;
}

namespace Common::Webbing {

class WebStyleBase;

// One typed field of a style: name, type, label, default value, validation, help text,
// layout hints and the options of its type. A style keeps its definitions as "style"
// elements of the XML document in its FieldDefs column; a definition reads and writes its
// own element and turns a stored value into display text (FormatString). Concrete
// definitions are made only by their factories, which register them with the owning
// style; a definition never touches the database, the style stores it. A concrete class
// derives through WebGenericStyleFieldDefinitionOf and adds its own fields by the
// ...OwnFields hooks, which Reset, Load, Store and Dump call after the common fields.
//
// Errors: Load raises Kavo::ApplicationException 6287 for an unknown "subtype" and
// Kavo::InvalidCastException for an attribute that is no number or boolean; Validate
// raises ValidationException 6288 for an empty name. Single-threaded.
class KTWEB_API WebGenericStyleFieldDefinitionBase : public WebEntityBase {
public:
    using Ptr = boost::shared_ptr<WebGenericStyleFieldDefinitionBase>;

    enum FieldTypeEnum {
        FieldTypeUnknown = -1,
        FieldTypeTextSingleLine = 0,
        FieldTypeTextMultiLine = 1,
        FieldTypeTextMultiLineBr = 2,
        FieldTypeTextMultiLineRelative = 3,
        FieldTypeReserved = 4, // no field has this type
        FieldTypeDateTime = 5,
        FieldTypeList = 6,
        FieldTypeImageSelect = 7,
        FieldTypeUrlSelect = 8,
        FieldTypeInfoText = 9,
        FieldTypeLine = 10,
        FieldTypeCustom = 11,
    };

    enum SubTypeEnum {
        SubTypeNormal = 0,
        SubTypeListFormAsset = 1, // a list of the project's forms
        SubTypeCustomWebArticleOverview = 2,
    };

    ~WebGenericStyleFieldDefinitionBase() override;

    // The "type" texts of the XML ("text-singleline", ...): empty for a type without
    // one; an unknown text (compared case-sensitively) gives FieldTypeUnknown.
    static CString FieldTypeToXmlAttributeString(FieldTypeEnum type);
    static FieldTypeEnum XmlAttributeStringToFieldType(const CString& text);
    // A new definition of the class of type, registered with style but not in its field
    // list; empty for a type without a class.
    static Ptr Create(FieldTypeEnum type, WebStyleBase* style);

    // A new definition (ID 0) joins the end of its style's field list, once; a stored one
    // is already there. Saved when the style is stored.
    void Store() override;
    // Takes the definition out of its style's field list (this object, else the first
    // entry with its ID). Saved when the style is stored.
    void Delete() override;
    bool IsEmpty() const override { return ID == 0; }
    // The common fields, then the class's own.
    CString Dump(unsigned int indentLevel) const override;
    // Column 0: Name; column 1: GetTypeAndSubtypeAsString().
    _variant_t GetColumnDisplayText(int column) const override;
    using WebEntityBase::GetColumnDisplayText;
    unsigned int GetDisplayIcon() const override;
    // Lists of fields always sort by position, whatever the column.
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebEntityBase::CompareColumn;
    // Back to the defaults, own fields included; the type, the subtype and the style stay.
    void Reset() override;
    // Column 0 or -1: the name must not be empty (6288).
    void Validate(int column) override;
    using WebEntityBase::Validate;

    // Reads a "style" element; absent attributes and children keep their values.
    void Load(const IXMLDOMNodePtr& node);
    using WebEntityBase::Load;
    // Fills an empty "style" element; a new definition draws its random ID first.
    void Store(const IXMLDOMElementPtr& element);
    using WebEntityBase::Store;
    // The display text of a stored value: the value as text unless the type says otherwise.
    virtual CString FormatString(const _variant_t& value) const;
    // A copy with every field (ID included) that belongs to style and is registered
    // with it, but is not in its field list.
    virtual Ptr CloneInto(WebStyleBase* style) const = 0;

    // The display name of the type, in the user's language.
    CString GetTypeAndSubtypeAsString() const;
    FieldTypeEnum get_FieldType() const { return m_fieldType; }
    // The help text a required field gets when it has none; never stored.
    CString GetStandardHelpText() const;

    WebStyleBase* Style;
    long ID;
    CString Name;
    SubTypeEnum SubType;
    // The raw "subtype" attribute; it names the kind of a custom field.
    CString SubTypeString;
    long Position;
    bool Required;
    CString Label;
    CString DefaultValue;
    // Interpreted by the editing application.
    CString Validation;
    CString ValidationFlags;
    CString HelpText;
    double Width;

protected:
    WebGenericStyleFieldDefinitionBase(WebStyleBase* style, FieldTypeEnum type);
    WebGenericStyleFieldDefinitionBase(const WebGenericStyleFieldDefinitionBase& other);
    WebGenericStyleFieldDefinitionBase& operator=(const WebGenericStyleFieldDefinitionBase& other);

    // The fields a concrete class adds; the common ones are done when these run.
    virtual void ResetOwnFields() {}
    virtual void LoadOwnFields(const IXMLDOMNodePtr& /*node*/) {}
    virtual void StoreOwnFields(const IXMLDOMElementPtr& /*element*/) {}
    virtual void DumpOwnFields(Kavo::Text::StringBuilder& /*text*/) const {}

    // Takes ownership of a new definition and registers it with its style.
    static Ptr Register(WebGenericStyleFieldDefinitionBase* created);
    // A new Definition built from arg and registered; the base befriends every concrete
    // class, so their constructors stay private.
    template <typename Definition, typename Arg> static Ptr Make(Arg&& arg) {
        return Register(new Definition(std::forward<Arg>(arg)));
    }
    // A copy of this definition moved to style and registered there.
    template <typename Definition> Ptr CloneAs(WebStyleBase* style) const {
        auto* copy = new Definition(static_cast<const Definition&>(*this));
        copy->MoveTo(style);
        return Register(copy);
    }

    // Reads an optional attribute or child element into a field.
    static void ReadAttribute(const IXMLDOMNodePtr& node, const char* name, long& field);
    static void ReadAttribute(const IXMLDOMNodePtr& node, const char* name, bool& field);
    static void ReadAttribute(const IXMLDOMNodePtr& node, const char* name, double& field);
    static void ReadAttribute(const IXMLDOMNodePtr& node, const char* name, CString& field);
    static void ReadChildText(const IXMLDOMNodePtr& node, const char* name, CString& field);
    // Appends a child element holding text.
    static void AppendChildText(const IXMLDOMElementPtr& element, const char* name, const CString& text);

private:
    void MoveTo(WebStyleBase* style);
    // A random ID no other definition of the style has; never 0.
    long DrawID() const;

    FieldTypeEnum m_fieldType;
};

// The factories and the copy of the concrete definition class Definition, which derives
// from Parent through this. Errors and threading as the base.
template <typename Definition, typename Parent = WebGenericStyleFieldDefinitionBase>
class KTWEB_API WebGenericStyleFieldDefinitionOf : public Parent {
public:
    using Ptr = WebGenericStyleFieldDefinitionBase::Ptr;

    // A new definition for style, registered with it; not yet in its field list.
    static Ptr Create(WebStyleBase* style) { return Parent::template Make<Definition>(style); }
    // A copy of other (ID and style included), registered with that style.
    static Ptr Create(Definition& other) { return Parent::template Make<Definition>(other); }
    Ptr CloneInto(WebStyleBase* style) const override { return this->template CloneAs<Definition>(style); }

protected:
    using Parent::Parent;
};

// Orders definitions by Position (a stable sort keeps equal positions in their order).
KTWEB_API bool Less(const WebGenericStyleFieldDefinitionBase::Ptr& a, const WebGenericStyleFieldDefinitionBase::Ptr& b);

// Whether a definition has the given ID, for library algorithms.
struct FindStyleFieldDefByID {
    bool operator()(const WebGenericStyleFieldDefinitionBase::Ptr& definition, long id) const {
        return definition && definition->ID == id;
    }
};

} // namespace Common::Webbing

#include "Common/EntityBase.h"

#include "Kavo/System/Diagnostics/Debug.h"
#include "Kavo/Xml/XmlHelper.h"

namespace Common {
namespace {

void AddToInstanceCount(int delta) {
    Kavo::System::Diagnostics::Debug::AddToSlotValue(EntityBase::InstanceCountSlot, delta);
}

} // namespace

EntityBase::EntityBase() { AddToInstanceCount(1); }
EntityBase::EntityBase(const EntityBase& other) : EntityDisplayBase(other) { AddToInstanceCount(1); }
EntityBase::~EntityBase() { AddToInstanceCount(-1); }

CString EntityBase::Dump(unsigned int indentLevel) const { return EntityDisplayBase::Dump(indentLevel); }

void EntityBase::Load(Kavo::Data::DataRecordset&) {}
void EntityBase::Store(Kavo::Data::DataRecordset&) {}
void EntityBase::Reset() {}
void EntityBase::Validate(int) {}
void EntityBase::Validate() {}

bool EntityBase::IsValid() const {
    // Validation is logically const; the checks only read the entity.
    auto* self = const_cast<EntityBase*>(this);
    try {
        self->Validate();
        self->Validate(-1);
        return true;
    } catch (...) {
        return false;
    }
}

void EntityBase::LoadValues(const CString& xml) {
    if (xml.IsEmpty()) return;
    const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
    IXMLDOMNodePtr root = document.SelectSingleNode("/root");
    if (root) OnLoadValues(root);
}

CString EntityBase::StoreValues() const {
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::GetDomDocument();
    CString declaration;
    declaration.Format(" version='1.0' encoding='%s'", Kavo::Xml::XmlHelper::GetEncoding());
    document.AppendChild(document.CreateProcessingInstruction("xml", declaration));
    IXMLDOMElementPtr root = document.CreateElement("root");
    document.AppendChild(root);
    OnStoreValues(root);
    return Kavo::Xml::XmlHelper::InsertEncoding(document.GetXml());
}

void EntityBase::OnLoadValues(IXMLDOMNodePtr&) {}
void EntityBase::OnStoreValues(IXMLDOMElementPtr&) const {}

} // namespace Common

#include "Common/EntityBase.h"

#include "Kavo/System/Diagnostics/Debug.h"
#include "Kavo/Xml/XmlHelper.h"

#include <atomic>
#include <string_view>

namespace Common {
namespace {

// Constant-initialised, so entities made during static initialisation count too.
constinit std::atomic<long> g_instanceCount{0};

// The diagnostic slot reads the counter; binding it once at load time keeps the lock of
// the slots out of every construction and destruction.
[[maybe_unused]] const bool g_instanceCountBound = [] {
    Kavo::System::Diagnostics::Debug::BindSlotToCounter(EntityBase::InstanceCountSlot, &g_instanceCount);
    return true;
}();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

void SkipSpace(std::string_view& text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
}

bool SkipPrefix(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// The value block of an entity without values, as StoreValues writes it: the declaration
// (version 1.0, UTF-8) or none, then an empty "root". Most rows hold this; anything else
// goes to the parser.
bool IsEmptyValueBlock(std::string_view text) {
    SkipSpace(text);
    if (SkipPrefix(text, "<?xml")) {
        if (text.empty() || !IsSpace(text.front())) return false;
        SkipSpace(text);
        const bool declared = SkipPrefix(text, "version='1.0'") || SkipPrefix(text, "version=\"1.0\"");
        if (!declared) return false;
        if (!text.empty() && IsSpace(text.front())) {
            SkipSpace(text);
            if (!SkipPrefix(text, "encoding='UTF-8'")) SkipPrefix(text, "encoding=\"UTF-8\"");
            SkipSpace(text);
        }
        if (!SkipPrefix(text, "?>")) return false;
        SkipSpace(text);
    }
    if (!SkipPrefix(text, "<root")) return false;
    SkipSpace(text);
    if (!SkipPrefix(text, "/>") && !SkipPrefix(text, "></root>")) return false;
    SkipSpace(text);
    return text.empty();
}

// An empty value block kept for the next entity: building a document costs a memory page
// of the XML library each time, and most rows hold no values. It is reused only when the
// hook left it as it was and kept no handle on it, so every hook sees a fresh empty root.
struct EmptyBlock {
    IXMLDOMDocumentPtr document;
    IXMLDOMNodePtr root;

    bool IsPristine() const {
        return document.GetDocumentUseCount() == 2 && document.GetFirstChild() == root && !root.GetNextSibling() &&
               !root.HasChildNodes() && root.GetAttributeNames().empty();
    }
};
thread_local EmptyBlock t_emptyBlock;

} // namespace

EntityBase::EntityBase() noexcept { g_instanceCount.fetch_add(1, std::memory_order_relaxed); }
EntityBase::EntityBase(const EntityBase& other) : EntityDisplayBase(other) {
    g_instanceCount.fetch_add(1, std::memory_order_relaxed);
}
EntityBase::~EntityBase() { g_instanceCount.fetch_sub(1, std::memory_order_relaxed); }

long EntityBase::GetInstanceCount() noexcept { return g_instanceCount.load(std::memory_order_relaxed); }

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
    if (IsEmptyValueBlock(xml.view())) {
        // Taken out while the hook runs: a hook that throws or loads values itself never
        // sees a block in use.
        EmptyBlock block = std::move(t_emptyBlock);
        if (!block.document) {
            block.document = Kavo::Xml::XmlHelper::GetDomDocument();
            block.root = block.document.AppendChild(block.document.CreateElement("root"));
        }
        {
            IXMLDOMNodePtr root = block.root;
            OnLoadValues(root);
        }
        if (block.IsPristine()) t_emptyBlock = std::move(block);
        return;
    }
    const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
    IXMLDOMNodePtr root = document.SelectSingleNode("/root");
    if (root) OnLoadValues(root);
}

CString EntityBase::StoreValues() const {
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("root");
    IXMLDOMElementPtr root = document.GetDocumentElement();
    OnStoreValues(root);
    return Kavo::Xml::XmlHelper::GetXmlText(document);
}

void EntityBase::OnLoadValues(IXMLDOMNodePtr&) {}
void EntityBase::OnStoreValues(IXMLDOMElementPtr&) const {}

} // namespace Common

#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
} // namespace pugi

// Handles over a pugixml document, shaped like the DOM the object model was written
// against. A handle is a small value that acts like a pointer: copies refer to the same
// node, a const handle still lets the node change, and every handle keeps its document alive. A default-constructed handle is null; calling an operation
// on it raises _com_error(E_POINTER). Handles may also be used with "->" as the
// callers' pointer-style code expects (node->GetText() and node.GetText() are the same).
//
// Nodes created by a document but not yet appended, and nodes taken out with
// RemoveChild, stay valid (they are parked in the document, invisible to XPath and
// serialisation) until the document goes away.
//
// Threading: a document and all its handles belong to one thread at a time.
namespace Kavo::Xml {

struct DomStorage;
class DomNode;
class DomElement;
class DomDocument;
class DomNodeList;

enum class DomNodeType {
    Invalid = 0,
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    ProcessingInstruction = 7, // also the XML declaration, named "xml"
    Comment = 8,
    Document = 9,
    DocumentType = 10,
};

class KTWEB_API DomNode {
public:
    DomNode() noexcept;
    DomNode(std::nullptr_t) noexcept;
    ~DomNode();
    DomNode(const DomNode&);
    DomNode(DomNode&&) noexcept;
    DomNode& operator=(const DomNode&);
    DomNode& operator=(DomNode&&) noexcept;

    explicit operator bool() const noexcept { return !IsNull(); }
    bool IsNull() const noexcept;
    // How many handles keep this node's document alive (0 for a null handle); lets a
    // cache tell whether anyone still holds a document it wants to reuse.
    long GetDocumentUseCount() const noexcept { return m_storage.use_count(); }
    // Same node of the same document.
    friend KTWEB_API bool operator==(const DomNode& a, const DomNode& b) noexcept;
    friend bool operator==(const DomNode& a, std::nullptr_t) noexcept { return a.IsNull(); }
    DomNode* operator->() noexcept { return this; }
    const DomNode* operator->() const noexcept { return this; }

    // What the node is. Names: element, attribute and processing-instruction names as
    // written; "#text", "#cdata-section", "#comment", "#document" for the others.
    DomNodeType GetNodeType() const;
    CString GetNodeName() const;

    // Text: for an element or a document, all text and CDATA below it joined in document
    // order (a CDATA value holding "]]>" is kept as two sections, so joining matters);
    // for an attribute, its value; for text, CDATA, comments and processing instructions,
    // their data.
    CString GetText() const;
    // Replaces the content: an element gets one text child in place of all its children.
    void PutText(const CString& text) const;

    // Markup of the node and everything below it; for a document, the whole document.
    CString GetXml() const;

    // Navigation; each returns a null handle where there is nothing.
    DomNode GetParentNode() const;
    DomNode GetFirstChild() const;
    DomNode GetLastChild() const;
    DomNode GetNextSibling() const;
    DomNode GetPreviousSibling() const;
    bool HasChildNodes() const;
    DomNodeList GetChildNodes() const;
    DomDocument GetOwnerDocument() const;

    // Moves child (with its subtree) to the end of this node's children and returns it.
    // The child must come from the same document (use DomDocument::ImportNode otherwise):
    // else _com_error(E_INVALIDARG), as for a child that would contain this node.
    DomNode AppendChild(const DomNode& child) const;
    // Moves child in front of reference (a child of this node); a null reference appends.
    DomNode InsertBefore(const DomNode& child, const DomNode& reference) const;
    // Takes child out of the tree and returns it (still usable, e.g. to append elsewhere).
    DomNode RemoveChild(const DomNode& child) const;
    // A detached copy, with its subtree when deep.
    DomNode CloneNode(bool deep) const;

    // XPath 1.0 relative to this node. A bad expression raises XmlException naming it.
    DomNode SelectSingleNode(const CString& xpath) const;
    DomNodeList SelectNodes(const CString& xpath) const;

    // Attributes; only elements have them. The value is a text variant, or the null
    // variant when the attribute (or the element) is missing.
    _variant_t GetAttribute(const CString& name) const;
    CString GetAttributeText(const CString& name) const; // empty when missing
    bool HasAttribute(const CString& name) const;
    // Sets or adds the attribute (new ones go last). Numbers are written in the C locale,
    // booleans as "true"/"false"; variants as Kavo::Convert::ToString writes them (a null or
    // empty variant as ""). Raises _com_error(E_NOINTERFACE)
    // on a node that is not an element and XmlException for a name that is not an XML name.
    void SetAttribute(const CString& name, const CString& value) const;
    void SetAttribute(const CString& name, const char* value) const { SetAttribute(name, CString(value)); }
    void SetAttribute(const CString& name, const _variant_t& value) const;
    template <typename T>
        requires std::is_arithmetic_v<T>
    void SetAttribute(const CString& name, T value) const {
        if constexpr (std::is_same_v<T, bool>) SetAttribute(name, CString(value ? "true" : "false"));
        else if constexpr (std::is_floating_point_v<T>) SetAttribute(name, FormatNumber(static_cast<double>(value)));
        else if constexpr (std::is_signed_v<T>) SetAttribute(name, FormatNumber(static_cast<long long>(value)));
        else SetAttribute(name, FormatNumber(static_cast<unsigned long long>(value)));
    }
    void RemoveAttribute(const CString& name) const;
    // Attribute names of an element in document order.
    std::vector<CString> GetAttributeNames() const;

protected:
    friend class DomDocument;
    friend class DomNodeList;
    friend struct DomAccess;
    DomNode(std::shared_ptr<DomStorage> storage, pugi::xml_node_struct* node,
            pugi::xml_attribute_struct* attribute = nullptr) noexcept;

    static CString FormatNumber(double value);
    static CString FormatNumber(long long value);
    static CString FormatNumber(unsigned long long value);

    std::shared_ptr<DomStorage> m_storage;
    pugi::xml_node_struct* m_node = nullptr;           // the node, or the element owning m_attribute
    pugi::xml_attribute_struct* m_attribute = nullptr; // set for attribute nodes (from XPath)
};

// An element handle. Made from any node handle: a node that is not an element gives a
// null handle, as a failed interface query would.
class KTWEB_API DomElement : public DomNode {
public:
    DomElement() noexcept = default;
    DomElement(std::nullptr_t) noexcept {}
    DomElement(const DomNode& node);
    DomElement* operator->() noexcept { return this; }
    const DomElement* operator->() const noexcept { return this; }
    CString GetTagName() const { return GetNodeName(); }
};

// A document handle; copies share the document. GetDomDocument() of XmlHelper makes new ones.
class KTWEB_API DomDocument : public DomNode {
public:
    DomDocument() noexcept = default; // null handle
    DomDocument(std::nullptr_t) noexcept {}
    // A node's owning document (null for a null node).
    explicit DomDocument(const DomNode& node);
    DomDocument* operator->() noexcept { return this; }
    const DomDocument* operator->() const noexcept { return this; }

    // A new, empty document.
    static DomDocument Create();
    // Parses UTF-8 text as it stands, without looking at the declared encoding (that is
    // XmlHelper::LoadDomDocumentFromString's job). Raises XmlException for malformed text,
    // with offsets into text.
    static DomDocument ParseUtf8(const CString& text);
    // Parses and checks UTF-8 text as ParseUtf8 does, then, without building a document,
    // calls visit with the value of attributeName (empty when missing) and the text of each
    // child element named childName of the root, when the root is named rootName. For the
    // small documents read for every row of a listing.
    static void ForEachChildText(const CString& text, const char* rootName, const char* childName,
                                 const char* attributeName,
                                 const std::function<void(CString&& attribute, CString&& text)>& visit);
    // The same over a view of UTF-8 text (such as a row's text read in place), calling
    // visit(context, attribute, text) for each child: no copy of the whole text is made.
    using ChildTextVisitor = void (*)(void* context, CString&& attribute, CString&& text);
    static void ForEachChildText(std::string_view text, const char* rootName, const char* childName,
                                 const char* attributeName, ChildTextVisitor visit, void* context);

    // The root element (null when there is none).
    DomElement GetDocumentElement() const;

    // Factories: the new node is detached until appended. Names must be XML names
    // (XmlException otherwise).
    DomElement CreateElement(const CString& name) const;
    DomNode CreateTextNode(const CString& text) const;
    DomNode CreateCDATASection(const CString& text) const;
    DomNode CreateComment(const CString& text) const;
    // A processing instruction named "xml" becomes the document's XML declaration: its data
    // (" version='1.0' encoding='UTF-8'") is read into the declaration, and appending it to
    // the document puts it first, replacing any earlier one, so the document always has at
    // most one declaration.
    DomNode CreateProcessingInstruction(const CString& target, const CString& data) const;
    // A detached copy of a node of any document, owned by this one.
    DomNode ImportNode(const DomNode& node, bool deep) const;
};

// A snapshot of nodes (child nodes or an XPath result), in document order.
class KTWEB_API DomNodeList {
public:
    DomNodeList() = default;
    explicit DomNodeList(std::vector<DomNode> nodes) : m_nodes(std::move(nodes)) {}
    DomNodeList* operator->() noexcept { return this; }
    const DomNodeList* operator->() const noexcept { return this; }

    long GetLength() const { return static_cast<long>(m_nodes.size()); }
    // The node at index, or a null handle when index is out of range.
    DomNode GetItem(long index) const;
    // Walks the list: each call returns the next node, then a null handle at the end.
    DomNode NextNode();
    void Reset() { m_next = 0; }

    std::size_t size() const { return m_nodes.size(); }
    bool empty() const { return m_nodes.empty(); }
    const DomNode& operator[](std::size_t index) const { return m_nodes[index]; }
    std::vector<DomNode>::const_iterator begin() const { return m_nodes.begin(); }
    std::vector<DomNode>::const_iterator end() const { return m_nodes.end(); }

private:
    std::vector<DomNode> m_nodes;
    std::size_t m_next = 0;
};

} // namespace Kavo::Xml

// The names the object model uses for these handles.
using IXMLDOMNodePtr = Kavo::Xml::DomNode;
using IXMLDOMElementPtr = Kavo::Xml::DomElement;
using IXMLDOMDocumentPtr = Kavo::Xml::DomDocument;
using IXMLDOMNodeListPtr = Kavo::Xml::DomNodeList;
using IXMLDOMAttributePtr = Kavo::Xml::DomNode;
using IXMLDOMNode = Kavo::Xml::DomNode;
using IXMLDOMElement = Kavo::Xml::DomElement;
using IXMLDOMDocument = Kavo::Xml::DomDocument;

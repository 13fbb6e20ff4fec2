/*
 * Wraps a pugixml document in a DOM-style object model. Each DomNode handle pairs a shared
 * DomStorage with a raw pugixml node, and optionally one of its attributes, so every handle keeps
 * its document alive. Created, removed and cloned nodes are moved under the parking element of
 * DomStorage, and the navigation, XPath and serialisation methods filter that element out so
 * callers do not see it. Values and names pass the name, NUL, UTF-8, comment and
 * processing-instruction checks here before pugixml stores them, and parsing goes through
 * ParseChecked, which adds well-formedness checks that pugixml skips. ForEachChildText first tries
 * a hand-written reader for one plain layout and falls back to the parser for anything else.
 */
#include "Kavo/Xml/XmlDom.h"

#include "Framework/ComError.h"
#include "Kavo/Convert.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Xml/XmlException.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Kavo::Xml {

// One pugixml document. pugixml cannot hold nodes outside the tree, so detached nodes
// (created but not appended, or removed) are parked under one hidden element, always the
// last child of the document; navigation, XPath and serialisation look past it. Nodes are
// never destroyed before the document, so no handle can dangle.
struct DomStorage {
    // Owns every node; handles hold raw pointers into it, which stay valid because the shared
    // storage lives as long as any handle.
    pugi::xml_document doc;
    // Empty until a detached node is first needed; Parking() creates it lazily, so documents that
    // never detach a node have no hidden element.
    pugi::xml_node parking;

    // The element is appended when created, so it starts as the last child; InsertBefore keeps it
    // last by inserting new top-level nodes before it when no reference is given.
    pugi::xml_node Parking() {
        if (!parking) {
            parking = doc.append_child(pugi::node_element);
            // Either a failed append or a failed rename is reported as out of memory.
            if (!parking || !parking.set_name("kt-detached")) throw _com_error(E_OUTOFMEMORY);
        }
        return parking;
    }
};

namespace {

using pugi::xml_node;
using pugi::xml_attribute;

// parse_fragment lets text without a single root element load, so ParseChecked can report the
// problem itself with a position. parse_ws_pcdata_single keeps a white-space text that is an
// element's only child, and parse_wconv_attribute turns white space in attribute values into
// spaces. Declarations are parsed as declaration nodes, which ParseUtf8 later rewrites.
constexpr unsigned int kParseOptions =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_comments |
    pugi::parse_pi | pugi::parse_declaration | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
// Raw output without indentation and without a declaration added by pugixml; a stored "xml"
// processing instruction still prints as part of the tree.
constexpr unsigned int kPrintOptions = pugi::format_raw | pugi::format_no_declaration;

// Collects pugixml's output into one string; pugixml may call write several times for one print.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// A null handle reports E_POINTER; misuse of a valid handle reports E_INVALIDARG with the reason.
[[noreturn]] void ThrowNull() { throw _com_error(E_POINTER); }
[[noreturn]] void ThrowInvalid(const char* why) { throw _com_error(E_INVALIDARG, why); }

// An ASCII subset of the XML name rules. Every byte from 0x80 up counts as a name character, so
// non-ASCII names are accepted here and left to the UTF-8 check in CheckName.
bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
// Empty names fail, and so does a digit, "-" or "." in first place, e.g. "1a" fails while "a-1"
// passes; the first character is tested again by the loop, which does not change the result.
bool IsXmlName(std::string_view name) {
    if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!IsNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}
// what names the kind of name in the message, e.g. "attribute". The refused name goes through
// ReplaceInvalidUtf8 so that the message itself stays valid UTF-8.
void CheckName(const CString& name, const char* what) {
    if (!IsXmlName(name.view()) || !StringHelper::IsValidUtf8(name.view()))
        throw XmlException("Invalid XML %s name \"%s\"", what, StringHelper::ReplaceInvalidUtf8(name.view()));
}
// pugixml takes zero-terminated texts; a NUL inside would silently cut the value.
void CheckNoNul(const CString& text) {
    if (text.view().find('\0') != std::string_view::npos)
        throw XmlException("XML text cannot hold a NUL character");
}
// A value must also be UTF-8, as the document declares: one stray byte (a Latin-1 letter
// from an old source) would make the whole document unreadable once stored. where()
// names the value's place for the message, and is only asked when the value is refused.
template <typename Where> void CheckValue(const CString& text, Where where) {
    const std::string_view value = text.view();
    if (value.find('\0') != std::string_view::npos)
        throw XmlException("XML text cannot hold a NUL character (the %s)", where());
    // FindInvalidUtf8 gives the offset of the first bad byte, or npos when the whole value is
    // valid.
    const std::size_t bad = StringHelper::FindInvalidUtf8(value);
    if (bad != std::string_view::npos) // the start of the value shows which one it was
        throw XmlException("The %s (\"%s\") is not valid UTF-8 (byte 0x%02X at offset %d); it was not set", where(),
                           StringHelper::ReplaceInvalidUtf8(value.substr(0, 40)),
                           static_cast<unsigned>(static_cast<unsigned char>(value[bad])), static_cast<long long>(bad));
}
// Used in messages: an element reads as "<title>", and any other node, in practice the document
// node, as "document".
CString ElementName(const xml_node& element) {
    return element.type() == pugi::node_element ? CString(fmt::format("<{}>", element.name())) : CString("document");
}
// Where a value of a node goes: "text of <title>", "CDATA section of <field>", ...
CString PlaceOf(const char* kind, const xml_node& node) {
    // A node without an element parent, or one directly under the parking element, is described as
    // new, e.g. "new comment". The parking element is recognised here by its name because no
    // storage is at hand.
    const xml_node parent = node.parent();
    if (!parent || parent.type() != pugi::node_element || std::strcmp(parent.name(), "kt-detached") == 0)
        return CString(fmt::format("new {}", kind));
    return CString(fmt::format("{} in {}", kind, ElementName(parent).view()));
}
// Every other type, Text included, is described as a text node.
const char* KindName(DomNodeType type) {
    switch (type) {
    case DomNodeType::CData: return "CDATA section";
    case DomNodeType::Comment: return "comment";
    case DomNodeType::ProcessingInstruction: return "processing instruction";
    default: return "text node";
    }
}
// A case-insensitive "xml": OR-ing with 0x20 lowers ASCII capitals, so "XML" and "Xml" both count
// as the declaration target.
bool IsXmlDeclarationTarget(std::string_view target) {
    return target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
}
// Only node_pi with that target matches. A pugixml node_declaration never does, which is why
// ParseUtf8 rewrites parsed declarations into such a processing instruction.
bool IsDeclaration(const xml_node& node) {
    return node.type() == pugi::node_pi && IsXmlDeclarationTarget(node.name());
}

// XML white space is these four characters only, not form feed or vertical tab.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The data of an XML declaration (version, then optionally encoding and standalone), in the
// canonical form version="1.0" encoding="UTF-8".
CString NormaliseDeclarationData(const CString& data) {
    // The pseudo-attributes must come in this order. nextName is the index of the first one still
    // allowed, so each may appear at most once and none may come after a later one.
    static const char* const names[] = {"version", "encoding", "standalone"};
    std::string_view text = data.view();
    std::size_t pos = 0;
    int nextName = 0;
    std::string result;
    auto fail = [&](const char* why) -> XmlException {
        return XmlException("Invalid XML declaration \"%s\": %s", data, why);
    };
    // Each pass reads one name="value" pair. Quotes may be single or double, but the result always
    // uses double. Example: " version='1.0'  standalone = \"yes\"" gives version="1.0"
    // standalone="yes", while an encoding after standalone fails as misplaced.
    for (;;) {
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (pos == text.size()) break;
        std::size_t nameStart = pos;
        while (pos < text.size() && IsNameChar(static_cast<unsigned char>(text[pos]))) ++pos;
        std::string_view name = text.substr(nameStart, pos - nameStart);
        int index = nextName;
        while (index < 3 && name != names[index]) ++index;
        if (index == 3) throw fail("unknown or misplaced pseudo-attribute");
        // With nothing read yet, index is above 0 only for encoding or standalone.
        if (nextName == 0 && index != 0) throw fail("the version must come first");
        nextName = index + 1;
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (pos == text.size() || text[pos] != '=') throw fail("\"=\" expected");
        ++pos;
        while (pos < text.size() && IsSpace(text[pos])) ++pos;
        if (pos == text.size() || (text[pos] != '"' && text[pos] != '\'')) throw fail("quoted value expected");
        char quote = text[pos++];
        std::size_t valueEnd = text.find(quote, pos);
        if (valueEnd == std::string_view::npos) throw fail("unterminated value");
        std::string_view value = text.substr(pos, valueEnd - pos);
        // Empty values and markup characters are refused. The text of the value is not checked
        // further, so any version or encoding text passes.
        if (value.empty() || value.find_first_of("<>&\"'") != std::string_view::npos) throw fail("invalid value");
        pos = valueEnd + 1;
        // Pairs must be separated by white space, but the end of the text may follow a value
        // directly.
        if (pos < text.size() && !IsSpace(text[pos])) throw fail("white space expected");
        if (!result.empty()) result += ' ';
        result.append(name).append("=\"").append(value).append("\"");
    }
    // Also refuses empty data and data made only of white space.
    if (nextName == 0) throw fail("the version is missing");
    return CString(std::move(result));
}

// The first test matters: an empty parking would compare equal to an empty node, such as the
// parent of the document.
bool IsParking(const DomStorage& storage, const xml_node& node) { return storage.parking && node == storage.parking; }

// The topmost node of a detached subtree, or an empty node for nodes in the document tree.
xml_node DetachedRoot(const DomStorage& storage, xml_node node) {
    // Without a parking element nothing is detached.
    if (!storage.parking) return xml_node();
    // Climbs until the parent is the parking element and returns the child just below it. For a
    // text inside a created <a>, it returns <a>. Reaching the top without meeting the parking
    // element means the node is in the document tree.
    for (xml_node parent = node.parent(); parent; node = parent, parent = parent.parent())
        if (parent == storage.parking) return node;
    return xml_node();
}

// Adds the rules of each node kind to CheckValue. A comment may not end with "-", because the
// closing "-->" would then form "--".
template <typename Where> void CheckText(DomNodeType type, const CString& text, Where where) {
    CheckValue(text, where);
    std::string_view value = text.view();
    if (type == DomNodeType::Comment &&
        (value.find("--") != std::string_view::npos || (!value.empty() && value.back() == '-')))
        throw XmlException("A comment cannot hold \"--\" or end with \"-\"");
    if (type == DomNodeType::ProcessingInstruction && value.find("?>") != std::string_view::npos)
        throw XmlException("A processing instruction cannot hold \"?>\"");
}

// Escapes a value for the double-quoted form GetXml prints. Control bytes below 0x20 become
// character references, e.g. a tab becomes "&#9;", so that a reparse does not normalise them to
// spaces. The apostrophe is left as it is.
void AppendEscapedAttribute(std::string& out, std::string_view value) {
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("&#{};", static_cast<int>(c));
            else out += c;
        }
    }
}

// Depth-first concatenation of text and CDATA values in document order. Comments and processing
// instructions add nothing, so <a>x<!--c--><b>y</b></a> gives "xy".
void CollectText(const xml_node& node, std::string& out) {
    for (xml_node child = node.first_child(); child; child = child.next_sibling()) {
        switch (child.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata: out += child.value(); break;
        case pugi::node_element: CollectText(child, out); break;
        default: break;
        }
    }
}

// The text of an element, as DomNode::GetText gives it.
CString ElementText(const xml_node& node) {
    // Mostly one text or CDATA child: its value is the text, without building it up.
    const xml_node first = node.first_child();
    if (first && !first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return CString(first.value());
    std::string text;
    CollectText(node, text);
    return CString(std::move(text));
}

// Compiled XPath expressions are reused: the same few expressions run over and over.
const pugi::xpath_query& CompiledXPath(const CString& xpath) {
    // There is one cache per thread, so it needs no locking. Keys are the expression texts.
    thread_local std::unordered_map<std::string, std::unique_ptr<pugi::xpath_query>> cache;
    // The lookup comes before the NUL check because an entry is only stored after passing that
    // check.
    auto found = cache.find(xpath.str());
    if (found != cache.end()) return *found->second;
    CheckNoNul(xpath);
    std::unique_ptr<pugi::xpath_query> query;
    try {
        query = std::make_unique<pugi::xpath_query>(xpath.GetString());
    } catch (const pugi::xpath_exception& e) {
        throw XmlException("Invalid XPath expression \"%s\": %s", xpath, e.what());
    }
    // Expressions that yield a number, string or boolean are refused, since every caller wants
    // nodes.
    if (query->return_type() != pugi::xpath_type_node_set)
        throw XmlException("The XPath expression \"%s\" does not select nodes", xpath);
    // When the cache is full it is emptied as a whole rather than one entry at a time. A reference
    // returned earlier is only valid until a later call on the same thread clears the cache.
    if (cache.size() >= 512) cache.clear();
    return *cache.emplace(xpath.str(), std::move(query)).first->second;
}

} // namespace

// ---------------------------------------------------------------- DomNode

DomNode::DomNode() noexcept = default;
// A null handle, the same as one built by the default constructor.
DomNode::DomNode(std::nullptr_t) noexcept {}
DomNode::~DomNode() = default;
DomNode::DomNode(const DomNode&) = default;
DomNode::DomNode(DomNode&&) noexcept = default;
DomNode& DomNode::operator=(const DomNode&) = default;
DomNode& DomNode::operator=(DomNode&&) noexcept = default;

// A null node makes the whole handle null, so a null handle neither holds a document nor carries
// an attribute.
DomNode::DomNode(std::shared_ptr<DomStorage> storage, pugi::xml_node_struct* node,
                 pugi::xml_attribute_struct* attribute) noexcept
    : m_storage(node ? std::move(storage) : nullptr), m_node(node), m_attribute(node ? attribute : nullptr) {}

// Only the node pointer decides nullness; the constructor clears the other two members with it.
bool DomNode::IsNull() const noexcept { return m_node == nullptr; }

// Handles are equal only when they name the same node, or the same attribute of the same node, in
// the same storage. Two null handles are equal.
bool operator==(const DomNode& a, const DomNode& b) noexcept {
    return a.m_storage == b.m_storage && a.m_node == b.m_node && a.m_attribute == b.m_attribute;
}

// Internal access for the helpers below and for DomDocument.
struct DomAccess {
    // The public methods reach the node through here, so a null handle throws E_POINTER before
    // pugixml is touched.
    static xml_node Node(const DomNode& n) {
        if (!n.m_node) ThrowNull();
        return xml_node(n.m_node);
    }
    // For a handle that names no attribute this gives an empty attribute, whose name and value
    // pugixml reports as empty texts.
    static xml_attribute Attribute(const DomNode& n) { return xml_attribute(n.m_attribute); }
    static bool IsAttribute(const DomNode& n) { return n.m_attribute != nullptr; }
    static DomStorage& Storage(const DomNode& n) {
        if (!n.m_node) ThrowNull();
        // m_storage is set whenever m_node is, as the constructor guarantees.
        return *n.m_storage;
    }
    static const std::shared_ptr<DomStorage>& StoragePtr(const DomNode& n) { return n.m_storage; }
    static DomNode Make(const std::shared_ptr<DomStorage>& storage, const xml_node& node) {
        return DomNode(storage, node.internal_object());
    }
    static DomNode Make(const std::shared_ptr<DomStorage>& storage, const xml_node& parent, const xml_attribute& attr) {
        return DomNode(storage, parent.internal_object(), attr.internal_object());
    }
    // An element, a document or a node that is neither, as an operation on children needs.
    static xml_node ContainerNode(const DomNode& n) {
        // Only attributes are refused here. Text and comment nodes pass, and pugixml's own insert
        // then refuses children for them.
        xml_node node = Node(n);
        if (IsAttribute(n)) ThrowInvalid("an attribute has no child nodes");
        return node;
    }
    static xml_node Element(const DomNode& n) {
        xml_node node = Node(n);
        // Reports E_NOINTERFACE, unlike the E_INVALIDARG of ContainerNode.
        if (IsAttribute(n) || node.type() != pugi::node_element) throw _com_error(E_NOINTERFACE, "not an element");
        return node;
    }
};

DomNodeType DomNode::GetNodeType() const {
    xml_node node = DomAccess::Node(*this);
    // The attribute test comes after Node so that a null handle still throws.
    if (m_attribute) return DomNodeType::Attribute;
    switch (node.type()) {
    case pugi::node_document: return DomNodeType::Document;
    case pugi::node_element: return DomNodeType::Element;
    case pugi::node_pcdata: return DomNodeType::Text;
    case pugi::node_cdata: return DomNodeType::CData;
    case pugi::node_comment: return DomNodeType::Comment;
    case pugi::node_pi:
    // Parsed declarations and "xml" processing instructions both report as processing
    // instructions.
    case pugi::node_declaration: return DomNodeType::ProcessingInstruction;
    case pugi::node_doctype: return DomNodeType::DocumentType;
    default: return DomNodeType::Invalid;
    }
}

CString DomNode::GetNodeName() const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute) return CString(DomAccess::Attribute(*this).name());
    switch (node.type()) {
    case pugi::node_document: return "#document";
    case pugi::node_pcdata: return "#text";
    case pugi::node_cdata: return "#cdata-section";
    case pugi::node_comment: return "#comment";
    // Elements give their tag name, and processing instructions their target, e.g. "xml".
    default: return CString(node.name());
    }
}

// Attributes give their value, documents and elements the joined text of their descendants, and
// other nodes their own value.
CString DomNode::GetText() const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute) return CString(DomAccess::Attribute(*this).value());
    switch (node.type()) {
    case pugi::node_document:
    case pugi::node_element: return ElementText(node);
    default: return CString(node.value());
    }
}

void DomNode::PutText(const CString& text) const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute) {
        // The message is only built when the value is refused.
        CheckValue(text, [&] {
            return CString(fmt::format("value of the attribute \"{}\" of {}", DomAccess::Attribute(*this).name(),
                                       ElementName(node).view()));
        });
        if (!DomAccess::Attribute(*this).set_value(text.GetString())) throw _com_error(E_OUTOFMEMORY);
        return;
    }
    DomNodeType type = GetNodeType();
    switch (type) {
    case DomNodeType::Element: {
        CheckValue(text, [&] { return CString(fmt::format("text of {}", ElementName(node).view())); });
        xml_node first = node.first_child();
        // The common case: a single text child is overwritten in place, which keeps that node and
        // any handles to it.
        if (first && first.type() == pugi::node_pcdata && !first.next_sibling()) {
            if (!first.set_value(text.GetString())) throw _com_error(E_OUTOFMEMORY);
            return;
        }
        DomStorage& storage = DomAccess::Storage(*this);
        while (xml_node child = node.first_child()) storage.Parking().append_move(child);
        // Empty text leaves the element with no children at all, so it prints as <a/> rather than
        // holding an empty text node.
        if (!text.IsEmpty()) {
            xml_node added = node.append_child(pugi::node_pcdata);
            if (!added || !added.set_value(text.GetString())) throw _com_error(E_OUTOFMEMORY);
        }
        return;
    }
    // Text, CDATA and comment nodes take the text as their value once the checks of their kind
    // pass.
    case DomNodeType::Text:
    case DomNodeType::CData:
    case DomNodeType::Comment:
        CheckText(type, text, [&] { return PlaceOf(KindName(type), node); });
        if (!node.set_value(text.GetString())) throw _com_error(E_OUTOFMEMORY);
        return;
    case DomNodeType::ProcessingInstruction: {
        CheckText(type, text, [&] { return PlaceOf(KindName(type), node); });
        // A declaration's data is rewritten to the canonical form, so version='1.0' is stored as
        // version="1.0". Other processing instructions keep the text as given.
        CString data = IsDeclaration(node) ? NormaliseDeclarationData(text) : text;
        if (!node.set_value(data.GetString())) throw _com_error(E_OUTOFMEMORY);
        return;
    }
    // Documents, document types and other kinds refuse new text.
    default: ThrowInvalid("the text of this node cannot be set");
    }
}

CString DomNode::GetXml() const {
    xml_node node = DomAccess::Node(*this);
    // An attribute prints as name="value" with its value escaped, e.g. a="x&amp;y".
    if (m_attribute) {
        xml_attribute attr = DomAccess::Attribute(*this);
        std::string text(attr.name());
        text += "=\"";
        AppendEscapedAttribute(text, attr.value());
        text += '"';
        return CString(std::move(text));
    }
    StringWriter writer;
    // The document is printed child by child so that the parking element can be skipped. Top-level
    // nodes are joined with newlines, so a declaration, a comment and the root each stand on their
    // own line.
    if (node.type() == pugi::node_document) {
        const DomStorage& storage = DomAccess::Storage(*this);
        bool first = true;
        for (xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (IsParking(storage, child)) continue;
            if (!first) writer.text += '\n';
            first = false;
            child.print(writer, "", kPrintOptions, pugi::encoding_utf8);
        }
    } else {
        // Any other node prints with its whole subtree.
        node.print(writer, "", kPrintOptions, pugi::encoding_utf8);
    }
    return CString(std::move(writer.text));
}

DomNode DomNode::GetParentNode() const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute) return DomNode(); // as in the DOM: attributes have no parent
    xml_node parent = node.parent();
    // A parked node reports no parent, like a created or removed DOM node, and the document node
    // has no parent either.
    if (!parent || IsParking(DomAccess::Storage(*this), parent)) return DomNode();
    return DomAccess::Make(m_storage, parent);
}

DomNode DomNode::GetFirstChild() const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute) return DomNode();
    xml_node child = node.first_child();
    // The only child that can be the parking element is the document's last one, so finding it
    // first means the document holds nothing else.
    if (!child || IsParking(*m_storage, child)) return DomNode();
    return DomAccess::Make(m_storage, child);
}

DomNode DomNode::GetLastChild() const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute) return DomNode();
    xml_node child = node.last_child();
    // Steps past the parking element, which is the document's last child.
    if (child && IsParking(*m_storage, child)) child = child.previous_sibling();
    return child ? DomAccess::Make(m_storage, child) : DomNode();
}

DomNode DomNode::GetNextSibling() const {
    xml_node node = DomAccess::Node(*this);
    // Parked top-level nodes are siblings of one another only inside the parking element, so they
    // report no siblings. GetPreviousSibling below follows the same rule.
    if (m_attribute || IsParking(*m_storage, node.parent())) return DomNode();
    xml_node next = node.next_sibling();
    // The last visible top-level node has the parking element as its next sibling, and that
    // element stays hidden.
    if (!next || IsParking(*m_storage, next)) return DomNode();
    return DomAccess::Make(m_storage, next);
}

DomNode DomNode::GetPreviousSibling() const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute || IsParking(*m_storage, node.parent())) return DomNode();
    xml_node previous = node.previous_sibling();
    // No parking check is needed here, because the parking element stays last and so is never a
    // previous sibling.
    return previous ? DomAccess::Make(m_storage, previous) : DomNode();
}

// Goes through GetFirstChild so that a document holding only parked nodes reports no children.
bool DomNode::HasChildNodes() const { return !GetFirstChild().IsNull(); }

// The list holds the children found at the time of the call, with the parking element left out.
DomNodeList DomNode::GetChildNodes() const {
    xml_node node = DomAccess::Node(*this);
    std::vector<DomNode> nodes;
    if (!m_attribute)
        for (xml_node child = node.first_child(); child; child = child.next_sibling())
            if (!IsParking(*m_storage, child)) nodes.push_back(DomAccess::Make(m_storage, child));
    return DomNodeList(std::move(nodes));
}

// Every handle of one storage has the same owner document, parked nodes and the document itself
// included.
DomDocument DomNode::GetOwnerDocument() const { return DomDocument(*this); }

// An empty reference means append at the end, which for the document means ahead of the parking
// element.
DomNode DomNode::AppendChild(const DomNode& child) const { return InsertBefore(child, DomNode()); }

DomNode DomNode::InsertBefore(const DomNode& child, const DomNode& reference) const {
    xml_node parent = DomAccess::ContainerNode(*this);
    xml_node moved = DomAccess::Node(child);
    if (DomAccess::IsAttribute(child)) ThrowInvalid("an attribute cannot be a child node");
    // Nodes only move within one storage; ImportNode copies a node from another document.
    if (DomAccess::StoragePtr(child) != m_storage) ThrowInvalid("the node belongs to another document; import it first");
    DomStorage& storage = *m_storage;
    xml_node before;
    if (!reference.IsNull()) {
        before = DomAccess::Node(reference);
        if (DomAccess::StoragePtr(reference) != m_storage || DomAccess::IsAttribute(reference) || before.parent() != parent)
            ThrowInvalid("the reference node is not a child of this node");
        // Inserting a node before itself leaves it where it is.
        if (before == moved) return child;
    }

    // Top-level rules: no text or CDATA, and one root element. Moving the current root to another
    // place is allowed because the loop skips the moved node, and parked elements are not counted.
    if (parent.type() == pugi::node_document) {
        switch (moved.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata: throw XmlException("Text cannot stand outside the root element");
        case pugi::node_element:
            for (xml_node top = parent.first_child(); top; top = top.next_sibling())
                if (top.type() == pugi::node_element && top != moved && !IsParking(storage, top))
                    throw XmlException("A document has only one root element");
            break;
        default: break;
        }
        // A declaration is moved to the front, and any other declaration already present is
        // parked, so the document keeps only one.
        if (IsDeclaration(moved)) {
            // At most one declaration, and it comes first.
            for (xml_node top = parent.first_child(); top;) {
                xml_node next = top.next_sibling();
                if (top != moved && IsDeclaration(top)) storage.Parking().append_move(top);
                top = next;
            }
            // This is read after the old declarations are parked, so the new one goes before the
            // first remaining node. If it is already first, nothing moves.
            before = parent.first_child();
            if (before == moved) return child;
        } else if (!before) {
            before = storage.parking; // the parking element stays last
        }
    } else if (IsDeclaration(moved)) {
        // Declarations are refused everywhere except at the top of the document.
        throw XmlException("An XML declaration can only stand at the start of the document");
    }

    // pugixml's move refuses some insertions, for example children of a text node. That refusal is
    // reported as E_INVALIDARG.
    xml_node result = before ? parent.insert_move_before(moved, before) : parent.append_move(moved);
    if (!result) ThrowInvalid("the node cannot be inserted here");
    // Returns the argument handle, which now names the node at its new place.
    return child;
}

DomNode DomNode::RemoveChild(const DomNode& child) const {
    xml_node parent = DomAccess::ContainerNode(*this);
    xml_node removed = DomAccess::Node(child);
    if (DomAccess::StoragePtr(child) != m_storage || DomAccess::IsAttribute(child) || removed.parent() != parent ||
        IsParking(*m_storage, removed))
        ThrowInvalid("the node is not a child of this node");
    // Removal parks the node with its subtree, so the node can be inserted again and handles to it
    // stay usable.
    if (!m_storage->Parking().append_move(removed)) ThrowInvalid("the node cannot be removed");
    return child;
}

DomNode DomNode::CloneNode(bool deep) const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute || node.type() == pugi::node_document) ThrowInvalid("only child nodes can be cloned");
    xml_node parking = m_storage->Parking();
    xml_node copy;
    // A deep clone copies the subtree. A shallow clone of an element copies only its name and
    // attributes, and for other kinds, which have no children, a full copy gives the same result.
    if (deep || node.type() != pugi::node_element) {
        copy = parking.append_copy(node);
    } else {
        copy = parking.append_child(node.name());
        if (copy)
            for (xml_attribute attr : node.attributes())
                if (!copy.append_copy(attr)) throw _com_error(E_OUTOFMEMORY);
    }
    if (!copy) throw _com_error(E_OUTOFMEMORY);
    // The clone starts parked, detached like a created node.
    return DomAccess::Make(m_storage, copy);
}

DomNode DomNode::SelectSingleNode(const CString& xpath) const {
    xml_node node = DomAccess::Node(*this);
    const pugi::xpath_query& query = CompiledXPath(xpath);
    // For an attribute handle, the expression runs with the attribute as its context and the
    // attribute's element as its parent.
    pugi::xpath_node context = m_attribute ? pugi::xpath_node(DomAccess::Attribute(*this), node) : pugi::xpath_node(node);
    pugi::xpath_node first;
    try {
        // evaluate_node gives the first hit in document order. That hit may lie under the parking
        // element when the expression reaches the document root.
        first = query.evaluate_node(context);
    } catch (const pugi::xpath_exception& e) {
        throw XmlException("XPath expression \"%s\" failed: %s", xpath, e.what());
    }
    if (!first) return DomNode();
    xml_node owner = first.attribute() ? first.parent() : first.node();
    // A hit is kept only if it lies in the same tree as the context: both in the document, where
    // the detached root is empty, or both under the same detached root. For example, from a
    // created <a>, "//b" may first find a <b> in the document, which is skipped.
    if (!IsParking(*m_storage, owner) && DetachedRoot(*m_storage, owner) == DetachedRoot(*m_storage, node))
        return first.attribute() ? DomAccess::Make(m_storage, owner, first.attribute()) : DomAccess::Make(m_storage, owner);
    // The first hit is a parked node: look through all of them.
    DomNodeList nodes = SelectNodes(xpath);
    return nodes.empty() ? DomNode() : nodes[0];
}

DomNodeList DomNode::SelectNodes(const CString& xpath) const {
    xml_node node = DomAccess::Node(*this);
    const pugi::xpath_query& query = CompiledXPath(xpath);
    pugi::xpath_node context = m_attribute ? pugi::xpath_node(DomAccess::Attribute(*this), node) : pugi::xpath_node(node);
    pugi::xpath_node_set found;
    try {
        found = query.evaluate_node_set(context);
    } catch (const pugi::xpath_exception& e) {
        throw XmlException("XPath expression \"%s\" failed: %s", xpath, e.what());
    }
    // sort() puts the set in document order, so the first node kept is the first match in that
    // order, as SelectSingleNode needs.
    found.sort();
    const DomStorage& storage = *m_storage;
    // Computed once: the tree the context belongs to, compared against each hit.
    xml_node contextRoot = DetachedRoot(storage, node);
    std::vector<DomNode> nodes;
    nodes.reserve(found.size());
    for (const pugi::xpath_node& item : found) {
        xml_node owner = item.attribute() ? item.parent() : item.node();
        // Parked nodes are not part of the tree the expression runs over.
        if (IsParking(storage, owner) || DetachedRoot(storage, owner) != contextRoot) continue;
        nodes.push_back(item.attribute() ? DomAccess::Make(m_storage, owner, item.attribute())
                                         : DomAccess::Make(m_storage, owner));
    }
    return DomNodeList(std::move(nodes));
}

// A missing attribute and a node that is not an element both give a Null variant, so callers can
// tell them from an empty value, unlike with GetAttributeText.
_variant_t DomNode::GetAttribute(const CString& name) const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute || node.type() != pugi::node_element) return _variant_t::Null();
    xml_attribute attr = node.attribute(name.GetString());
    if (!attr) return _variant_t::Null();
    return _variant_t(CString(attr.value()));
}

CString DomNode::GetAttributeText(const CString& name) const {
    xml_node node = DomAccess::Node(*this);
    if (m_attribute || node.type() != pugi::node_element) return CString();
    // A missing attribute gives empty text through pugixml's empty attribute.
    return CString(node.attribute(name.GetString()).value());
}

bool DomNode::HasAttribute(const CString& name) const {
    xml_node node = DomAccess::Node(*this);
    return !m_attribute && node.type() == pugi::node_element && node.attribute(name.GetString());
}

void DomNode::SetAttribute(const CString& name, const CString& value) const {
    xml_node node = DomAccess::Element(*this);
    CheckName(name, "attribute");
    CheckValue(value, [&] {
        return CString(fmt::format("value of the attribute \"{}\" of {}", name.view(), ElementName(node).view()));
    });
    // An existing attribute keeps its place and only changes its value; a new attribute is
    // appended last.
    xml_attribute attr = node.attribute(name.GetString());
    if (!attr) attr = node.append_attribute(name.GetString());
    if (!attr || !attr.set_value(value.GetString())) throw _com_error(E_OUTOFMEMORY);
}

void DomNode::SetAttribute(const CString& name, const _variant_t& value) const {
    // The variant is turned into text by Convert::ToString and then checked like any other value.
    SetAttribute(name, Kavo::Convert::ToString(value));
}

void DomNode::RemoveAttribute(const CString& name) const {
    xml_node node = DomAccess::Element(*this);
    // Removing an attribute that is absent does nothing; only handles that are not elements throw.
    node.remove_attribute(name.GetString());
}

std::vector<CString> DomNode::GetAttributeNames() const {
    xml_node node = DomAccess::Node(*this);
    std::vector<CString> names;
    if (!m_attribute && node.type() == pugi::node_element)
        for (xml_attribute attr : node.attributes()) names.emplace_back(attr.name());
    return names;
}

// fmt's default form gives the shortest text that reads back as the same double, e.g. 0.1 gives
// "0.1".
CString DomNode::FormatNumber(double value) { return CString(fmt::format("{}", value)); }
CString DomNode::FormatNumber(long long value) { return CString(fmt::format("{}", value)); }
CString DomNode::FormatNumber(unsigned long long value) { return CString(fmt::format("{}", value)); }

// ---------------------------------------------------------------- DomElement

DomElement::DomElement(const DomNode& node) {
    // Anything but an element leaves the DomElement null, so this conversion does not throw and
    // callers test IsNull.
    if (!node.IsNull() && !DomAccess::IsAttribute(node) && DomAccess::Node(node).type() == pugi::node_element)
        DomNode::operator=(node);
}

// ---------------------------------------------------------------- DomDocument

DomDocument::DomDocument(const DomNode& node) {
    // A null node gives a null document.
    if (node.IsNull()) return;
    const auto& storage = DomAccess::StoragePtr(node);
    m_storage = storage;
    // Points at the storage's document node, whichever node of it was passed.
    m_node = storage->doc.internal_object();
}

DomDocument DomDocument::Create() {
    DomDocument document;
    // A new, empty storage; the returned handle is its first owner.
    document.m_storage = std::make_shared<DomStorage>();
    document.m_node = document.m_storage->doc.internal_object();
    return document;
}

namespace {

// Parses UTF-8 text into doc and checks what pugixml lets pass: one root element, nothing
// but white space, comments and processing instructions beside it, no attribute twice.
// Returns the root element.
xml_node ParseChecked(pugi::xml_document& doc, std::string_view source) {

    auto position = [&](std::ptrdiff_t offset, const CString& description) {
        if (offset < 0) offset = 0;
        if (offset > static_cast<std::ptrdiff_t>(source.size())) offset = static_cast<std::ptrdiff_t>(source.size());
        int line = 1, column = 1;
        for (std::ptrdiff_t i = 0; i < offset; ++i) {
            unsigned char c = static_cast<unsigned char>(source[static_cast<std::size_t>(i)]);
            if (c == '\n') {
                ++line;
                column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++column;
            }
        }
        return XmlException::ParseError(description, offset, line, column);
    };

    // The buffer is read as UTF-8 whatever a declaration inside it claims.
    pugi::xml_parse_result result = doc.load_buffer(source.data(), source.size(), kParseOptions, pugi::encoding_utf8);
    // Out of memory is reported on its own rather than as a parse error with a position.
    if (result.status == pugi::status_out_of_memory) throw _com_error(E_OUTOFMEMORY);
    if (!result) throw position(result.offset, result.description());

    // Only comments, processing instructions, the declaration and one root element may stand
    // at the top; pugixml is lenient here (the fragment option lets us see what is there).
    xml_node root;
    for (xml_node top = doc.first_child(); top; top = top.next_sibling()) {
        switch (top.type()) {
        case pugi::node_element:
            // The position given is that of the second root element.
            if (root) throw position(top.offset_debug(), "Only one root element is allowed");
            root = top;
            break;
        // White space between top-level nodes is allowed; any other text there is refused.
        case pugi::node_pcdata: {
            std::string_view value = top.value();
            if (value.find_first_not_of(" \t\r\n") != std::string_view::npos)
                throw position(top.offset_debug(), "Text is not allowed outside the root element");
            break;
        }
        case pugi::node_cdata: throw position(top.offset_debug(), "Text is not allowed outside the root element");
        default: break;
        }
    }
    // Reported at the end of the text, e.g. for a text that holds only a comment.
    if (!root) throw position(static_cast<std::ptrdiff_t>(source.size()), "No document element found");

    // Duplicate attributes make a document malformed; pugixml keeps both.
    for (xml_node node = root; node;) {
        // Elements with fewer than two attributes skip building the set.
        if (node.type() == pugi::node_element && node.first_attribute() &&
            node.first_attribute() != node.last_attribute()) {
            std::unordered_set<std::string_view> seen;
            for (xml_attribute attr : node.attributes())
                if (!seen.insert(attr.name()).second)
                    throw position(node.offset_debug(), CString("Duplicate attribute \"") + attr.name() + "\"");
        }
        // A pre-order walk of the root's subtree without recursion. It goes down first; otherwise
        // it climbs to the nearest ancestor that has a next sibling, and it stops on reaching the
        // root.
        if (node.first_child()) {
            node = node.first_child();
        } else {
            while (node && node != root && !node.next_sibling()) node = node.parent();
            if (!node || node == root) break;
            node = node.next_sibling();
        }
    }
    return root;
}

} // namespace

DomDocument DomDocument::ParseUtf8(const CString& text) {
    DomDocument document = Create();
    pugi::xml_document& doc = document.m_storage->doc;
    ParseChecked(doc, text.view());

    // Drop top-level white space and turn the parsed declaration into the "xml" processing
    // instruction that documents built by hand carry. The text is UTF-8 now, whatever it was.
    for (xml_node top = doc.first_child(); top;) {
        xml_node next = top.next_sibling();
        if (top.type() == pugi::node_pcdata) {
            // Top-level white space is dropped, so navigation and GetXml see only markup there.
            doc.remove_child(top);
        } else if (top.type() == pugi::node_declaration) {
            std::string data;
            data.reserve(64);
            for (xml_attribute attr : top.attributes()) {
                if (!data.empty()) data += ' ';
                std::string_view name = attr.name();
                // The encoding is rewritten to UTF-8, while version and standalone are copied. For
                // example, encoding="ISO-8859-1" becomes encoding="UTF-8".
                data.append(name).append("=\"").append(name == "encoding" ? "UTF-8" : attr.value()).append("\"");
            }
            // Inserted where the declaration stood, so its place among the top-level nodes stays
            // the same.
            xml_node pi = doc.insert_child_before(pugi::node_pi, top);
            if (!pi || !pi.set_name("xml") || !pi.set_value(data.c_str())) throw _com_error(E_OUTOFMEMORY);
            doc.remove_child(top);
        }
        top = next;
    }
    return document;
}

namespace {

// The plain form that documents written by the object model take: an optional
// version declaration, the root without attributes, and only children of one name with
// at most the one attribute, each holding CDATA sections or text without references.
// Reads it without the parser and gives false for anything else (nothing visited then),
// so that the parser, with its checks and errors, reads every other text.
bool ReadPlainChildTexts(std::string_view s, std::string_view rootName, std::string_view childName,
                         std::string_view attributeName, DomDocument::ChildTextVisitor visit, void* context) {
    // The parser would refuse a NUL, so such a text is left to it and its message.
    if (s.find('\0') != std::string_view::npos) return false;
    constexpr std::string_view CDataOpen = "<![CDATA[", CDataClose = "]]>";
    std::size_t pos = 0;
    // pos never passes the end.
    const auto skipSpace = [&] {
        while (pos < s.size() && IsSpace(s[pos])) ++pos;
    };
    // Inlined, the compare of a literal word has a known length and needs no library call.
    const auto take = [&](std::string_view word) __attribute__((always_inline)) {
        // The size test comes first so that the compare stays inside s.
        if (s.size() - pos < word.size() || __builtin_memcmp(s.data() + pos, word.data(), word.size()) != 0)
            return false;
        pos += word.size();
        return true;
    };
    // The end of a CDATA section from pos: the library's search compares byte by byte, and a
    // section holds a whole body of text.
    const auto findSectionEnd = [&]() -> std::size_t {
        const char* const end = s.data() + s.size();
        for (const char* at = s.data() + pos; end - at >= 3;) {
            // memchr only searches up to two bytes before the end, so bracket[1] and bracket[2]
            // always exist.
            const auto* bracket = static_cast<const char*>(std::memchr(at, ']', static_cast<std::size_t>(end - at - 2)));
            if (!bracket) break;
            if (bracket[1] == ']' && bracket[2] == '>') return static_cast<std::size_t>(bracket - s.data());
            at = bracket + 1;
        }
        return std::string_view::npos;
    };
    // The declaration is optional, and only these two exact forms are recognised. Any other
    // declaration makes the root check below fail, which hands the text to the parser.
    if (!take("<?xml version=\"1.0\"?>")) take("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    skipSpace();
    // The root name must be followed directly by "/>" or ">": no attributes and no space. For
    // example, root "a" also matches the start of "<ab", but the next take then fails.
    if (!take("<") || !take(rootName)) return false;
    // name holds the attribute value, empty if there is none, and content holds the raw text
    // between the tags.
    struct Child {
        std::string_view name, content;
        // The text of the first CDATA section, and how many there are.
        std::string_view section;
        int sections = 0;
        bool cdata = false;
    };
    // The fields of a usual style fit in place; more spill into the vector.
    constexpr std::size_t kInPlace = 8;
    Child inPlace[kInPlace];
    std::vector<Child> spilled;
    std::size_t count = 0;
    const auto keep = [&](const Child& child) {
        if (count < kInPlace)
            inPlace[count] = child;
        else
            spilled.push_back(child);
        ++count;
    };
    // An empty root, "<root/>", visits nothing and returns true.
    if (!take("/>")) {
        if (!take(">")) return false;
        for (;;) {
            skipSpace();
            // The root's end tag must be exactly "</root>", with no space before ">".
            if (take("</")) {
                if (!take(rootName) || !take(">")) return false;
                break;
            }
            // The same prefix match as for the root. "<fieldX>" fails for "field", because only "
            // ", "/>" or ">" may follow.
            if (!take("<") || !take(childName)) return false;
            Child child;
            // Exactly one space and then the attribute. Anything else, such as a second attribute
            // or single quotes, ends in a failed take.
            if (take(" ")) {
                if (!take(attributeName) || !take("=\"")) return false;
                const std::size_t end = s.find('"', pos);
                if (end == std::string_view::npos) return false;
                child.name = s.substr(pos, end - pos);
                // References and white space that the parser would turn into spaces.
                // Names are short: a plain loop beats the library's search per character.
                for (const char c : child.name)
                    if (c == '<' || c == '&' || c == '\t' || c == '\r' || c == '\n') return false;
                pos = end + 1;
            }
            // <field name="x"/> visits with empty text.
            if (take("/>")) {
                keep(child);
                continue;
            }
            if (!take(">")) return false;
            const std::size_t begin = pos;
            // Content that starts with a CDATA section must be made only of sections, back to
            // back. Text between or after them leaves pos away from "</", so the end-tag check
            // fails.
            if (s.compare(pos, CDataOpen.size(), CDataOpen) == 0) {
                child.cdata = true;
                while (take(CDataOpen)) {
                    const std::size_t end = findSectionEnd();
                    if (end == std::string_view::npos) return false;
                    // The text of the first section is kept for the common case of one section.
                    if (child.sections++ == 0) child.section = s.substr(pos, end - pos);
                    pos = end + CDataClose.size();
                }
            } else {
                // Plain text runs to the next "<". Text holding "&" or ">" is left to the parser.
                pos = std::min(s.find('<', pos), s.size());
                if (s.substr(begin, pos - begin).find_first_of("&>") != std::string_view::npos) return false;
            }
            // For CDATA, content spans all the sections including their markers; it is read again
            // below only when there are two or more.
            child.content = s.substr(begin, pos - begin);
            if (!take("</") || !take(childName) || !take(">")) return false;
            keep(child);
        }
    }
    skipSpace();
    // Trailing white space is allowed; anything else, such as a comment, goes to the parser.
    // Nothing has been visited yet, which is why the visits wait until this point.
    if (pos != s.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const Child& child = i < kInPlace ? inPlace[i] : spilled[i - kInPlace];
        // Plain text goes out as found, e.g. <field name="a">x y</field> visits ("a", "x y").
        if (!child.cdata) {
            visit(context, CString(child.name), CString(child.content));
            continue;
        }
        if (child.sections == 1) {
            visit(context, CString(child.name), CString(child.section));
            continue;
        }
        // Sections next to each other make one text, as the parser's element text does.
        std::string text;
        // Walks the content one section at a time: each step drops "<![CDATA[", takes the text up
        // to "]]>" and drops that too. For example, <![CDATA[ab]]><![CDATA[c]]> gives "abc".
        std::string_view rest = child.content;
        while (!rest.empty()) {
            rest.remove_prefix(CDataOpen.size());
            const std::size_t end = rest.find(CDataClose);
            // When every earlier section was empty and this one is the last, its text is taken as
            // a whole.
            if (text.empty() && end + CDataClose.size() == rest.size()) {
                text.assign(rest.substr(0, end));
                break;
            }
            text.append(rest.substr(0, end));
            rest.remove_prefix(end + CDataClose.size());
        }
        visit(context, CString(child.name), CString(std::move(text)));
    }
    return true;
}

} // namespace

void DomDocument::ForEachChildText(const CString& text, const char* rootName, const char* childName,
                                   const char* attributeName,
                                   const std::function<void(CString&& attribute, CString&& text)>& visit) {
    using Visit = std::function<void(CString&&, CString&&)>;
    // The std::function travels through the void* context to an adapter without captures, so both
    // overloads share one reader.
    ForEachChildText(
        text.view(), rootName, childName, attributeName,
        [](void* context, CString&& attribute, CString&& value) {
            (*static_cast<const Visit*>(context))(std::move(attribute), std::move(value));
        },
        const_cast<Visit*>(&visit));
}

void DomDocument::ForEachChildText(std::string_view text, const char* rootName, const char* childName,
                                   const char* attributeName, ChildTextVisitor visit, void* context) {
    // Anything the plain reader refuses is parsed in full, so malformed text still throws with a
    // position.
    if (ReadPlainChildTexts(text, rootName, childName, attributeName, visit, context)) return;
    pugi::xml_document doc;
    const xml_node root = ParseChecked(doc, text);
    // A root of another name visits nothing and throws nothing.
    if (std::strcmp(root.name(), rootName) != 0) return;
    // children(childName) matches by name, and processing instructions have names too, so the type
    // test keeps only elements. A missing attribute gives empty text, as in the plain reader.
    for (const xml_node child : root.children(childName))
        if (child.type() == pugi::node_element)
            visit(context, CString(child.attribute(attributeName).value()), ElementText(child));
}

// The first top-level element other than the parking element; parsed documents have exactly one.
// The result is null when there is none.
DomElement DomDocument::GetDocumentElement() const {
    xml_node doc = DomAccess::Node(*this);
    for (xml_node top = doc.first_child(); top; top = top.next_sibling())
        if (top.type() == pugi::node_element && !IsParking(*m_storage, top)) return DomAccess::Make(m_storage, top);
    return DomElement();
}

DomElement DomDocument::CreateElement(const CString& name) const {
    // Only makes sure that the handle is not null.
    DomAccess::Node(*this);
    CheckName(name, "element");
    // New elements start parked; AppendChild or InsertBefore moves them into place.
    xml_node element = m_storage->Parking().append_child(name.GetString());
    if (!element) throw _com_error(E_OUTOFMEMORY);
    return DomAccess::Make(m_storage, element);
}

namespace {
DomNode CreateValueNode(const std::shared_ptr<DomStorage>& storage, pugi::xml_node_type type, const CString& text) {
    // Shared by the text, CDATA and comment factories, which run their checks before calling it.
    xml_node node = storage->Parking().append_child(type);
    if (!node || !node.set_value(text.GetString())) throw _com_error(E_OUTOFMEMORY);
    return DomAccess::Make(storage, node);
}
} // namespace

DomNode DomDocument::CreateTextNode(const CString& text) const {
    DomAccess::Node(*this);
    CheckText(DomNodeType::Text, text, [] { return CString("text of a new text node"); });
    return CreateValueNode(m_storage, pugi::node_pcdata, text);
}

DomNode DomDocument::CreateCDATASection(const CString& text) const {
    DomAccess::Node(*this);
    CheckText(DomNodeType::CData, text, [] { return CString("text of a new CDATA section"); });
    return CreateValueNode(m_storage, pugi::node_cdata, text);
}

DomNode DomDocument::CreateComment(const CString& text) const {
    DomAccess::Node(*this);
    CheckText(DomNodeType::Comment, text, [] { return CString("text of a new comment"); });
    return CreateValueNode(m_storage, pugi::node_comment, text);
}

DomNode DomDocument::CreateProcessingInstruction(const CString& target, const CString& data) const {
    DomAccess::Node(*this);
    CheckName(target, "processing instruction");
    CheckText(DomNodeType::ProcessingInstruction, data, [] { return CString("data of a new processing instruction"); });
    // A target of "xml" in any case is stored as lower-case "xml" with normalised data, so
    // IsDeclaration finds it later.
    bool declaration = IsXmlDeclarationTarget(target.view());
    CString value = declaration ? NormaliseDeclarationData(data) : data;
    xml_node pi = m_storage->Parking().append_child(pugi::node_pi);
    if (!pi || !pi.set_name(declaration ? "xml" : target.GetString()) || !pi.set_value(value.GetString()))
        throw _com_error(E_OUTOFMEMORY);
    return DomAccess::Make(m_storage, pi);
}

DomNode DomDocument::ImportNode(const DomNode& node, bool deep) const {
    DomAccess::Node(*this);
    // The source may belong to any document, this one included; it is copied, not moved.
    xml_node source = DomAccess::Node(node);
    if (DomAccess::IsAttribute(node) || source.type() == pugi::node_document)
        ThrowInvalid("only child nodes can be imported");
    xml_node imported;
    // A shallow import of an element copies its name and attributes only, as CloneNode does.
    if (!deep && source.type() == pugi::node_element) {
        imported = m_storage->Parking().append_child(source.name());
        if (imported)
            for (xml_attribute attr : source.attributes())
                if (!imported.append_copy(attr)) throw _com_error(E_OUTOFMEMORY);
    } else {
        imported = m_storage->Parking().append_copy(source);
    }
    if (!imported) throw _com_error(E_OUTOFMEMORY);
    return DomAccess::Make(m_storage, imported);
}

// ---------------------------------------------------------------- DomNodeList

DomNode DomNodeList::GetItem(long index) const {
    // An out-of-range index, negative ones included, gives a null node instead of throwing.
    if (index < 0 || static_cast<std::size_t>(index) >= m_nodes.size()) return DomNode();
    return m_nodes[static_cast<std::size_t>(index)];
}

// A cursor over the list: each call returns the next node, and a null node once all have been
// returned. Nothing here resets the cursor.
DomNode DomNodeList::NextNode() {
    if (m_next >= m_nodes.size()) return DomNode();
    return m_nodes[m_next++];
}

} // namespace Kavo::Xml

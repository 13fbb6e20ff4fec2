#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Xml/XmlDom.h"
#include "Kavo/Xml/XmlException.h"

namespace Kavo::Xml {

// Making, reading and writing DOM documents. Every document the library writes is UTF-8
// and says so in its declaration.
class KTWEB_API XmlHelper {
public:
    // A new, empty document.
    static IXMLDOMDocumentPtr GetDomDocument();
    // A new document holding the declaration " version='1.0' encoding='UTF-8'" and the
    // element rootName as its root (GetDocumentElement()).
    static IXMLDOMDocumentPtr CreateDocument(const char* rootName);
    // The text of document with its declaration naming GetEncoding() (see InsertEncoding).
    static CString GetXmlText(const IXMLDOMDocumentPtr& document);

    // Parses XML text. UTF-8 is expected; a document that declares windows-1252,
    // ISO-8859-1 or ISO-8859-15 and is not valid UTF-8 is converted first (its
    // declaration then names UTF-8). Malformed text, invalid UTF-8 under any other
    // declaration and empty text raise XmlException with the position of the fault.
    static IXMLDOMDocumentPtr LoadDomDocumentFromString(const CString& text);
    // The same for the contents of a file; an unreadable file raises XmlException.
    static IXMLDOMDocumentPtr LoadDomDocumentFromFile(const CString& path);

    // The encoding named in the declarations we write: "UTF-8".
    static CString GetEncoding();

    // Makes the declaration of serialised XML name GetEncoding(): replaces the encoding
    // of an existing declaration, adds one where it has none, and puts a whole
    // declaration in front of text that has no declaration at all.
    static CString InsertEncoding(const CString& xmlText);
};

} // namespace Kavo::Xml

#pragma once

#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Export.h"

namespace Common::Template {
class TemplateProject;
} // namespace Common::Template

namespace Common::Webbing {

class WebProject;
class WebPage;
class WebProjectFolder;
class WebPageItem;
class WebAsset;
class WebTextAsset;
class WebFormAsset;
class WebImageAsset;
class WebFileAsset;
class WebFolderAsset;

// Object links ("oid://page/home", "oid://Blue.page/home"), checks of URLs that users
// type, protocol completion and validity periods. Only static operations, no state.
// Malformed links and URLs never raise: they give ObjectTypeNone or false with a
// message. Thread-safe except GetUserReadableObjectName, which queries the project.
class KTWEB_API WebHelper {
public:
    // The kind of object a link names; the values are stored by the host.
    enum ObjectTypeEnum {
        ObjectTypeNone = 0,
        ObjectTypePage = 1,
        ObjectTypeArticle = 2, // page items: articles and databases
        ObjectTypeText = 3,
        ObjectTypeForm = 4,
        ObjectTypeImage = 5,
        ObjectTypeFile = 6,
        ObjectTypeFolder = 7,
        ObjectTypeProjectFolder = 8,
    };

    WebHelper() = default;
    WebHelper& operator=(const WebHelper&) { return *this; }

    // Building links. The prefix of type followed by objectID; "" for ObjectTypeNone and
    // values outside the enumeration. A null entity gives "".
    static CString BuildObjectIDString(const CString& objectID, ObjectTypeEnum type);
    static CString BuildObjectIDString(const WebPage* const page);
    static CString BuildObjectIDString(const WebProjectFolder* const folder);
    // A page link naming the design to show the page in: "oid://<title>.page/<id>".
    static CString BuildObjectIDString(const WebPage* const page,
                                       const Common::Template::TemplateProject* const templateProject);
    static CString BuildObjectIDString(const WebPageItem* const item);
    static CString BuildObjectIDString(const WebTextAsset* const asset);
    static CString BuildObjectIDString(const WebFormAsset* const asset);
    static CString BuildObjectIDString(const WebImageAsset* const asset);
    static CString BuildObjectIDString(const WebFileAsset* const asset);
    static CString BuildObjectIDString(const WebFolderAsset* const asset);
    // Chooses the kind by the asset's type; "" for a type without links.
    static CString BuildObjectIDString(const WebAsset* const asset);

    // The link prefix of type ("oid://page/"); "" for ObjectTypeNone and unknown values.
    static CString GetObjectLinkPrefix(ObjectTypeEnum type);

    // Reading links. Case-sensitive. objectID receives everything after the first "/"
    // behind "oid://"; templateTitle (when given) the design title of a page link, or "".
    // A link that is not an object link or names an unknown kind gives ObjectTypeNone.
    static ObjectTypeEnum DetectObjectType(const CString& url, CString& objectID, CString* const templateTitle);
    // The text after as many characters as the prefix of type has (the prefix itself is
    // not compared); "" when url is shorter.
    static CString ExtractObjectIDString(const CString& url, ObjectTypeEnum type);

    // "Page 'Home'", "Article 'News' (Page 'Home')", ...: the link described with the
    // names of its target. Other URLs, folder and project folder links come back
    // unchanged. A target that does not exist shows empty names.
    static CString GetUserReadableObjectName(const CString& url, const WebProject* const web);

    // Whether a URL the user typed may be used: allowed characters in path, parameters
    // and text mark, a valid protocol, and a known kind for object links (the target is
    // not looked up; web is not consulted). An empty URL passes. errorText (when given)
    // receives the message of the first failed check.
    static bool IsUrlWellFormed(const CString& url, const WebProject* const web, CString* const errorText);

    // Completes a URL without protocol: "www." -> "http://", "ftp." -> "ftp://",
    // "news." -> "news:", an address with "@" -> "mailto:"; these return true. Any other
    // URL without protocol gets defaultProtocol in front and false with a message. A URL
    // with a protocol stays as it is: true when the protocol is valid, else false with a
    // message.
    static bool AdjustProtocol(CString& url, CString* const messageText, const CString& defaultProtocol);

    // True when active is set and today lies within begin and end, compared by calendar
    // day, both bounds inclusive. A bound that is not a valid date sets no limit.
    static bool IsActive(bool active, const COleDateTime& begin, const COleDateTime& end);
};

} // namespace Common::Webbing

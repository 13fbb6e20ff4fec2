#include "Web/WebHelper.h"

#include "Common/MessageRaising.h"
#include "Kavo/Core/StringHelper.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectSettings.h"
#include "Web/WebAsset.h"
#include "Web/WebAssetCategory.h"
#include "Web/WebAssetManager.h"
#include "Web/WebFileAsset.h"
#include "Web/WebFolderAsset.h"
#include "Web/WebFormAsset.h"
#include "Web/WebImageAsset.h"
#include "Web/WebPage.h"
#include "Web/WebPageItem.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebTextAsset.h"

#include <array>

namespace Common::Webbing {

using namespace KtCommonWebTemplate::Resources;

namespace {

// SchemeLength must equal the length of Scheme, six characters. DetectObjectType skips exactly
// that many, so changing one means changing the other.
constexpr const char* Scheme = "oid://";
constexpr int SchemeLength = 6;

// Kind words in the order links are matched, indexed by ObjectTypeEnum - 1.
constexpr std::array<const char*, 8> KindWords = {"page", "article", "text", "form",
                                                  "image", "file", "folder", "projectfolder"};

// The calendar day as one comparable number.
long DayKey(const COleDateTime& date) {
    // Month and day each stay below 100, so the key Y*10000 + M*100 + D orders like the calendar:
    // a later day always gives a larger key, and the time of day is dropped.
    return static_cast<long>(date.GetYear()) * 10000L + date.GetMonth() * 100L + date.GetDay();
}

bool StartsWith(const CString& text, const char* prefix) {
    return text.view().starts_with(prefix);
}

// Host forms that need no protocol to be understood.
bool StartsWithHostForm(const CString& url) {
    // Lowered on a copy, so the caller's URL keeps its case.
    CString lower(url);
    lower.MakeLower();
    return StartsWith(lower, "www.") || StartsWith(lower, "ftp.") || StartsWith(lower, "news.");
}

// "user@host": an "@" anywhere but in front.
bool IsMailAddressForm(const CString& url) {
    // Searching from index 1 makes "me@host" count (Find gives 2), while a text whose only "@" is
    // in front does not.
    return url.Find('@', 1) > 0;
}

} // namespace

CString WebHelper::GetObjectLinkPrefix(ObjectTypeEnum type) {
    // Guards the array index below: ObjectTypeNone, or any value past ObjectTypeProjectFolder,
    // would read outside KindWords.
    if (type < ObjectTypePage || type > ObjectTypeProjectFolder) return CString();
    CString prefix(Scheme);
    prefix += KindWords[static_cast<std::size_t>(type) - 1];
    prefix += '/';
    return prefix;
}

CString WebHelper::BuildObjectIDString(const CString& objectID, ObjectTypeEnum type) {
    const CString prefix = GetObjectLinkPrefix(type);
    if (prefix.IsEmpty()) return prefix;
    return prefix + objectID;
}

CString WebHelper::BuildObjectIDString(const WebPage* const page) {
    return page ? BuildObjectIDString(page->ObjectID, ObjectTypePage) : CString();
}

CString WebHelper::BuildObjectIDString(const WebProjectFolder* const folder) {
    return folder ? BuildObjectIDString(folder->ObjectID, ObjectTypeProjectFolder) : CString();
}

CString WebHelper::BuildObjectIDString(const WebPage* const page,
                                       const Common::Template::TemplateProject* const templateProject) {
    if (!page) return CString();
    if (!templateProject) return BuildObjectIDString(page);
    CString link(Scheme);
    link += templateProject->GetSettings().get_Title();
    link += ".page/";
    link += page->ObjectID;
    return link;
}

CString WebHelper::BuildObjectIDString(const WebPageItem* const item) {
    return item ? BuildObjectIDString(item->ObjectID, ObjectTypeArticle) : CString();
}

CString WebHelper::BuildObjectIDString(const WebTextAsset* const asset) {
    return asset ? BuildObjectIDString(asset->get_ObjectID(), ObjectTypeText) : CString();
}

CString WebHelper::BuildObjectIDString(const WebFormAsset* const asset) {
    return asset ? BuildObjectIDString(asset->get_ObjectID(), ObjectTypeForm) : CString();
}

CString WebHelper::BuildObjectIDString(const WebImageAsset* const asset) {
    return asset ? BuildObjectIDString(asset->get_ObjectID(), ObjectTypeImage) : CString();
}

CString WebHelper::BuildObjectIDString(const WebFileAsset* const asset) {
    return asset ? BuildObjectIDString(asset->get_ObjectID(), ObjectTypeFile) : CString();
}

CString WebHelper::BuildObjectIDString(const WebFolderAsset* const asset) {
    return asset ? BuildObjectIDString(asset->get_ObjectID(), ObjectTypeFolder) : CString();
}

CString WebHelper::BuildObjectIDString(const WebAsset* const asset) {
    if (!asset) return CString();
    // Only these five asset types produce a link; folder assets map to ObjectTypeFolder.
    switch (asset->get_Type()) {
    case WebAsset::AssetTypeFile: return BuildObjectIDString(asset->get_ObjectID(), ObjectTypeFile);
    case WebAsset::AssetTypeText: return BuildObjectIDString(asset->get_ObjectID(), ObjectTypeText);
    case WebAsset::AssetTypeForm: return BuildObjectIDString(asset->get_ObjectID(), ObjectTypeForm);
    case WebAsset::AssetTypeImage: return BuildObjectIDString(asset->get_ObjectID(), ObjectTypeImage);
    case WebAsset::AssetTypeFolder: return BuildObjectIDString(asset->get_ObjectID(), ObjectTypeFolder);
    default: return CString();
    }
}

WebHelper::ObjectTypeEnum WebHelper::DetectObjectType(const CString& url, CString& objectID,
                                                      CString* const templateTitle) {
    // Both outputs are cleared first, so every early return leaves them empty.
    objectID.Empty();
    if (templateTitle) templateTitle->Empty();
    if (!StartsWith(url, Scheme)) return ObjectTypeNone;
    const CString rest = url.Mid(SchemeLength);
    // Only the first slash splits kind from id, so the id may hold further slashes. For example,
    // rest "Blue.page/home" has its slash at 9, which gives kind "Blue.page" and id "home".
    const int slash = rest.Find('/');
    if (slash < 0) return ObjectTypeNone;
    objectID = rest.Mid(slash + 1);
    CString kind = rest.Left(slash);
    // Kind words hold no dot, so the last one ends the title: a design folder named
    // "Blue.Design" has that whole name as its title.
    const int dot = kind.ReverseFind('.');
    // A title is taken for any kind that holds a dot, not only for pages: "Blue.page" gives title
    // "Blue" and kind "page".
    if (dot >= 0) {
        if (templateTitle) *templateTitle = kind.Left(dot);
        kind = kind.Mid(dot + 1);
    }
    // The KindWords index plus one is the enum value. The comparison is exact, so "Page" or an
    // unlisted word gives ObjectTypeNone.
    for (std::size_t i = 0; i < KindWords.size(); ++i) {
        if (kind == KindWords[i]) return static_cast<ObjectTypeEnum>(i + 1);
    }
    return ObjectTypeNone;
}

CString WebHelper::ExtractObjectIDString(const CString& url, ObjectTypeEnum type) {
    const int length = GetObjectLinkPrefix(type).GetLength();
    if (url.GetLength() < length) return CString();
    return url.Mid(length);
}

CString WebHelper::GetUserReadableObjectName(const CString& url, const WebProject* const web) {
    CString objectID, title;
    // Parsing runs before the null check, but without a project the url comes back unchanged,
    // whatever its kind.
    const ObjectTypeEnum type = DetectObjectType(url, objectID, &title);
    if (!web) return url;
    // A manager the project lacks describes the target like a missing one: empty names.
    switch (type) {
    case ObjectTypePage: {
        const CString name = web->PageManager ? web->PageManager->GetPageByObjectID(objectID)->Name : CString();
        // A design title selects the template variant of the message, which gets the title as its
        // second argument.
        return title.IsEmpty() ? LoadMessageText(IDS_LINK_PAGE, name) : LoadMessageText(IDS_LINK_PAGE_TEMPLATE, name, title);
    }
    case ObjectTypeArticle: {
        if (!web->PageItemManager) return LoadMessageText(IDS_LINK_ARTICLE, CString(), CString());
        const auto item = web->PageItemManager->GetPageItemByObjectID(objectID);
        // The page is asked for only when the item is not empty. IsDatabase chooses between the
        // database and the article wording; both get the item name and the page name.
        const CString pageName = item->IsEmpty() ? CString() : item->GetPage()->Name;
        return LoadMessageText(item->IsDatabase() ? IDS_LINK_DATABASE : IDS_LINK_ARTICLE, item->Name, pageName);
    }
    case ObjectTypeText:
        return LoadMessageText(IDS_LINK_TEXT,
                               web->AssetManager ? web->AssetManager->GetTextAssetByObjectID(objectID)->get_Name() : CString());
    case ObjectTypeForm:
        return LoadMessageText(IDS_LINK_FORM,
                               web->AssetManager ? web->AssetManager->GetFormAssetByObjectID(objectID)->get_Name() : CString());
    case ObjectTypeImage: {
        if (!web->AssetManager) return LoadMessageText(IDS_LINK_IMAGE, CString(), CString());
        const auto image = web->AssetManager->GetImageAssetByObjectID(objectID);
        // The category is asked for only when the image is not empty; otherwise it shows as an
        // empty name.
        const CString category = image->IsEmpty() ? CString() : image->GetAssetCategory()->get_Name();
        return LoadMessageText(IDS_LINK_IMAGE, image->get_Name(), category);
    }
    case ObjectTypeFile: {
        if (!web->AssetManager) return LoadMessageText(IDS_LINK_FILE, CString(), CString());
        const auto file = web->AssetManager->GetFileAssetByObjectID(objectID);
        // A file whose relative source folder is empty is described with the root-folder text
        // instead of an empty folder name.
        const CString folder = file->get_SourceFolderRelative().IsEmpty() ? LoadMessageText(IDS_LINK_ROOT_FOLDER)
                                                                          : file->get_SourceFolderRelative();
        return LoadMessageText(IDS_LINK_FILE, file->get_Name(), folder);
    }
    // Folder links, project folder links and anything that is not an object link land here and
    // come back unchanged.
    default:
        return url;
    }
}

bool WebHelper::IsUrlWellFormed(const CString& url, const WebProject* const, CString* const errorText) {
    // Sets the message only when the caller asked for one and always yields false, so every check
    // below can return through it.
    const auto reject = [errorText](unsigned int messageId) {
        if (errorText) *errorText = LoadMessageText(messageId);
        return false;
    };
    if (url.IsEmpty()) return true;

    const int colon = url.Find(':');
    const bool hasProtocol = colon >= 0;
    const CString protocol = hasProtocol ? url.Left(colon) : CString();
    CString rest = hasProtocol ? url.Mid(colon + 1) : url;
    rest.TrimLeft('/');

    // The text mark is cut off before parameters are looked for, so a "?" after "#" belongs to the
    // text mark.
    const int hash = rest.Find('#');
    const CString address = hash >= 0 ? rest.Left(hash) : rest;
    const CString textMark = hash >= 0 ? rest.Mid(hash + 1) : CString();
    const int question = address.Find('?');
    const CString path = question >= 0 ? address.Left(question) : address;
    const CString parameters = question >= 0 ? address.Mid(question + 1) : CString();

    // ":" stays allowed in the path for ports and user:password@host.
    if (!StringHelper::IsValidFileName(path, "/@:")) return reject(IDS_URL_INVALID_CHARS);
    if (!StringHelper::IsValidFileName(textMark)) return reject(IDS_URL_INVALID_TEXTMARK);
    if (!StringHelper::IsValidUrlParamString(parameters)) return reject(IDS_URL_INVALID_PARAMS);

    // Object links are always checked: an "@" in the object id must not let a link of
    // an unknown kind through.
    const bool objectLink = StartsWith(url, Scheme);
    if (!objectLink && (StartsWithHostForm(url) || IsMailAddressForm(url) || !hasProtocol)) return true;
    if (!StringHelper::IsValidIdentifier(protocol)) return reject(IDS_URL_INVALID_PROTOCOL);
    if (objectLink) {
        CString objectID;
        if (DetectObjectType(url, objectID, nullptr) == ObjectTypeNone) return reject(IDS_URL_INVALID_INTERNAL_LINK);
    }
    return true;
}

bool WebHelper::AdjustProtocol(CString& url, CString* const messageText, const CString& defaultProtocol) {
    // An empty field stays empty rather than becoming a bare protocol.
    if (url.IsEmpty()) return true;
    const int colon = url.Find(':');
    // "www.example.com:8080" is a host with a port, not a protocol.
    const bool hasProtocol = colon >= 0 && !StartsWithHostForm(url.Left(colon));
    if (!hasProtocol) {
        CString lower(url);
        lower.MakeLower();
        if (StartsWith(lower, "www.")) {
            url = "http://" + url;
        } else if (StartsWith(lower, "ftp.")) {
            url = "ftp://" + url;
        } else if (StartsWith(lower, "news.")) {
            url = "news:" + url;
        } else if (IsMailAddressForm(url)) {
            url = "mailto:" + url;
        } else {
            url = defaultProtocol + url;
            if (messageText) *messageText = LoadMessageText(IDS_URL_PROTOCOL_NOT_DETECTED, defaultProtocol);
            return false;
        }
        return true;
    }
    // Only the text before the first colon is checked, such as "mailto" in "mailto:me@host".
    if (StringHelper::IsValidIdentifier(url.Left(colon))) return true;
    if (messageText) *messageText = LoadMessageText(IDS_URL_ADJUST_PROTOCOL_INVALID);
    return false;
}

bool WebHelper::IsActive(bool active, const COleDateTime& begin, const COleDateTime& end) {
    if (!active) return false;
    // Most pages have no period: no need to ask the clock and the calendar.
    if (!begin.IsValid() && !end.IsValid()) return true;
    // Dates are compared by DayKey, so the time of day never matters: a period that begins later
    // today already counts as active.
    const long today = DayKey(COleDateTime::GetCurrentTime());
    if (begin.IsValid() && DayKey(begin) > today) return false;
    if (end.IsValid() && DayKey(end) < today) return false;
    return true;
}

} // namespace Common::Webbing

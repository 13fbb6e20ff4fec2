// Object links and URL checks. Properties: a link built from a kind and an object id
// reads back as that kind and id; a link that reads as an object link is rebuilt from its
// parts into exactly its text; URL checks answer every text (a refusal comes with a
// message); making a URL well-formed and completing its protocol change nothing the second
// time.
#include "FuzzCheck.h"

#include "Kavo/Core/StringHelper.h"
#include "Web/WebHelper.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

using Common::Webbing::WebHelper;
using FuzzCheck::Check;

void BuiltLinkReadsBack(WebHelper::ObjectTypeEnum type, const CString& objectID) {
    const CString link = WebHelper::BuildObjectIDString(objectID, type);
    Check(link == WebHelper::GetObjectLinkPrefix(type) + objectID, "a link is its prefix and the object id", link.view());
    CString id, title;
    Check(WebHelper::DetectObjectType(link, id, &title) == type, "a built link reads as its kind", link.view());
    Check(id == objectID, "a built link gives back its object id", link.view());
    Check(title.IsEmpty(), "a built link names no design", link.view());
    Check(WebHelper::ExtractObjectIDString(link, type) == objectID, "the object id is extracted", link.view());
}

void ReadLinkRebuilds(const CString& url) {
    CString id, title;
    const WebHelper::ObjectTypeEnum type = WebHelper::DetectObjectType(url, id, &title);
    if (type == WebHelper::ObjectTypeNone) return;
    CString rebuilt = WebHelper::BuildObjectIDString(id, type);
    // A design title is written before the kind with a dot; an empty one ("oid://.page/x")
    // reads as no title, so it is rebuilt with its dot.
    if (!title.IsEmpty() || url.Mid(6, 1) == ".") rebuilt = "oid://" + title + "." + rebuilt.Mid(6);
    Check(rebuilt == url, "a link rebuilt from its parts equals its text", url.view());
    CString noTitleID;
    Check(WebHelper::DetectObjectType(url, noTitleID, nullptr) == type && noTitleID == id,
          "reading without the design gives the same kind and id", url.view());
}

void UrlChecks(const CString& url) {
    CString error;
    bool wellFormed = false;
    if (FuzzCheck::Refusable([&] { wellFormed = WebHelper::IsUrlWellFormed(url, nullptr, &error); }))
        Check(wellFormed || !error.IsEmpty(), "a refused URL comes with a message", url.view());

    CString fixed;
    if (FuzzCheck::Refusable([&] { fixed = StringHelper::GetWellFormedUrl(url); }))
        Check(StringHelper::GetWellFormedUrl(fixed) == fixed, "a well-formed URL comes back unchanged", fixed.view());

    CString adjusted = url, message;
    if (FuzzCheck::Refusable([&] { WebHelper::AdjustProtocol(adjusted, &message, "http://"); })) {
        CString again = adjusted;
        WebHelper::AdjustProtocol(again, &message, "http://");
        Check(again == adjusted, "completing the protocol twice changes nothing more", adjusted.view());
    }
    FuzzCheck::Refusable([&] { StringHelper::IsValidUrlParamString(url); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const auto type = static_cast<WebHelper::ObjectTypeEnum>(data.ConsumeIntegralInRange(1, 8));
    const CString objectID(data.ConsumeRandomLengthString(128));
    const CString url(data.ConsumeRemainingBytesAsString());
    BuiltLinkReadsBack(type, objectID);
    ReadLinkRebuilds(url);
    UrlChecks(url);
    return 0;
}

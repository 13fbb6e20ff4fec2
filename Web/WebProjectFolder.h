#pragma once

#include "Web/WebPage.h"

namespace Common::Webbing {

class WebStatisticsProjectFolder;

// The root of one page tree: a "Page" row with Type 1. Keeps the address (and frame)
// used for links that cannot be resolved within its tree, and its own build and
// publish dates (dynamic parameters of the web settings).
class KTWEB_API WebProjectFolder : public WebPage {
public:
    explicit WebProjectFolder(WebProject* const web);
    WebProjectFolder(const WebProjectFolder& other);
    WebProjectFolder& operator=(const WebProjectFolder& other);
    ~WebProjectFolder() override;

    void Reset() override;
    CString Dump(unsigned int indentLevel) const override;
    bool IsProjectFolder() const override { return true; }
    bool IsPage() const override { return false; }

    // A new snapshot on every call.
    virtual boost::shared_ptr<WebStatisticsProjectFolder> GetStatistics();

    // The zero date when never set. Setting one also sets the project's date.
    COleDateTime get_BuildDate() const;
    void put_BuildDate(const COleDateTime& date);
    COleDateTime get_PublishDate() const;
    void put_PublishDate(const COleDateTime& date);

    // Names of the dynamic parameters holding this folder's dates.
    CString GetBuildDateParamName() const;
    CString GetPublishDateParamName() const;

    CString BadUrlAddress;
    CString BadUrlTarget;

protected:
    void OnLoadValues(IXMLDOMNodePtr& node) override;
    void OnStoreValues(IXMLDOMElementPtr& element) const override;
};

} // namespace Common::Webbing

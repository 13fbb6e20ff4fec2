/*
 * Treats a project folder as a page of type folder with two extra fields, the bad URL address and
 * target. Reset, Dump and the XML hooks extend the WebPage versions. The XML hooks keep both
 * fields as attributes of a "general" child element. The folder's build and publish dates live in
 * the project settings under names built from the folder's ID. Setting a folder date also sets the
 * project-wide date.
 */
#include "Web/WebProjectFolder.h"

#include "Kavo/Text/StringBuilder.h"
#include "Web/WebProject.h"
#include "Web/WebStatisticsProjectFolder.h"

namespace Common::Webbing {

// The qualified call makes this class's Reset run, which sets Type and clears both bad URL fields
// after WebPage's reset.
WebProjectFolder::WebProjectFolder(WebProject* const web) : WebPage(web) { WebProjectFolder::Reset(); }
WebProjectFolder::WebProjectFolder(const WebProjectFolder& other) = default;
WebProjectFolder& WebProjectFolder::operator=(const WebProjectFolder& other) = default;
WebProjectFolder::~WebProjectFolder() = default;

void WebProjectFolder::Reset() {
    WebPage::Reset();
    Type = PageTypeProjectFolder;
    BadUrlAddress.Empty();
    BadUrlTarget.Empty();
}

CString WebProjectFolder::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebPage::Dump(indentLevel));
    text << "BadUrlAddress = " << BadUrlAddress << "\n";
    text << "BadUrlTarget = " << BadUrlTarget << "\n";
    return std::move(text).ToString();
}

// When "general" is missing, both fields keep their previous values.
void WebProjectFolder::OnLoadValues(IXMLDOMNodePtr& node) {
    IXMLDOMNodePtr general = node.SelectSingleNode("general");
    if (!general) return;
    BadUrlAddress = general.GetAttributeText("BadUrlAddress");
    BadUrlTarget = general.GetAttributeText("BadUrlTarget");
}

void WebProjectFolder::OnStoreValues(IXMLDOMElementPtr& element) const {
    IXMLDOMElementPtr general = element.GetOwnerDocument().CreateElement("general");
    element.AppendChild(general);
    general.SetAttribute("BadUrlAddress", BadUrlAddress);
    general.SetAttribute("BadUrlTarget", BadUrlTarget);
}

boost::shared_ptr<WebStatisticsProjectFolder> WebProjectFolder::GetStatistics() {
    return boost::shared_ptr<WebStatisticsProjectFolder>(new WebStatisticsProjectFolder(this));
}

// The name depends on ID; for example, ID 12 gives "BuildDate_ProjectFolder_12". A folder whose ID
// changes no longer finds its stored dates.
CString WebProjectFolder::GetBuildDateParamName() const {
    CString name;
    name.Format("BuildDate_ProjectFolder_%d", ID);
    return name;
}

CString WebProjectFolder::GetPublishDateParamName() const {
    CString name;
    name.Format("PublishDate_ProjectFolder_%d", ID);
    return name;
}

COleDateTime WebProjectFolder::get_BuildDate() const {
    return GetWeb()->Settings.GetDynParamDateTime(GetBuildDateParamName(), COleDateTime(0.0));
}

// The project-wide build date is overwritten as well, so it holds the last date set on any folder
// or on the project.
void WebProjectFolder::put_BuildDate(const COleDateTime& date) {
    GetWeb()->Settings.SetDynParamDateTime(GetBuildDateParamName(), date);
    GetWeb()->put_BuildDate(date);
}

COleDateTime WebProjectFolder::get_PublishDate() const {
    return GetWeb()->Settings.GetDynParamDateTime(GetPublishDateParamName(), COleDateTime(0.0));
}

void WebProjectFolder::put_PublishDate(const COleDateTime& date) {
    GetWeb()->Settings.SetDynParamDateTime(GetPublishDateParamName(), date);
    GetWeb()->put_PublishDate(date);
}

} // namespace Common::Webbing

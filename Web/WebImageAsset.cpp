#include "Web/WebImageAsset.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Web/WebAssetManager.h"
#include "Web/WebDependencyManager.h"

namespace Common::Webbing {

WebImageAsset::WebImageAsset(WebProject* const web) : WebAsset(web, AssetTypeImage) { WebImageAsset::Reset(); }
WebImageAsset::WebImageAsset(const WebImageAsset& other) = default;
WebImageAsset& WebImageAsset::operator=(const WebImageAsset& other) = default;
WebImageAsset::~WebImageAsset() = default;

void WebImageAsset::Reset() {
    m_fileSize = -1;
    m_isNotDeletable = false;
    WebAsset::Reset();
}

void WebImageAsset::Store() {
    WebDependencyManager* const dependencies = GetDependencyManager();
    if (dependencies) dependencies->CheckDependencies(this, true, false);
    StoreTransaction transaction(*this, GetConnection(), &m_id);
    Kavo::Data::DataRecordset row;
    OpenRowForUpdate(row);
    WebAsset::Store(row);
    if (dependencies) dependencies->CheckDependencies(this, false, false);
    transaction.Commit();
}

void WebImageAsset::Delete() {
    if (m_isNotDeletable) RaiseMessage<Kavo::ApplicationException>(KtCommonWebTemplate::Resources::IDS_IMAGE_NOT_DELETABLE);
    if (IsEmpty()) return;
    if (WebDependencyManager* dependencies = GetDependencyManager()) dependencies->CheckDependencies(this, true, true);
    const Kavo::IO::Filename file = GetAssetManager().GetImageAssetFilePath(this);
    // Checked before the row goes: a refusal leaves the asset as it was.
    const Kavo::IO::Filename realFile =
        file.FileExists() ? GetAssetManager().GetRealMediaPath(file, false, "delete the file") : Kavo::IO::Filename();
    WebAsset::Delete();
    if (!realFile.IsEmpty()) realFile.DeleteFile();
}

void WebImageAsset::OnLoadValues(IXMLDOMNodePtr& node) {
    WebAsset::OnLoadValues(node);
    IXMLDOMNodePtr format = node.SelectSingleNode("imageImportFormat");
    if (format) m_importFormat.ReadFromXmlNode(format);
    const IXMLDOMNodePtr properties = node.SelectSingleNode("extendedImageProperties");
    if (properties) {
        m_isNotDeletable = false;
        if (properties.HasAttribute("isNotDeletable"))
            m_isNotDeletable = Kavo::Convert::ToBoolean(_variant_t(properties.GetAttributeText("isNotDeletable")));
    }
}

void WebImageAsset::OnStoreValues(IXMLDOMElementPtr& element) const {
    WebAsset::OnStoreValues(element);
    const IXMLDOMDocumentPtr document = element.GetOwnerDocument();
    IXMLDOMElementPtr format = document.CreateElement("imageImportFormat");
    m_importFormat.SaveToXmlNode(format);
    element.AppendChild(format);
    IXMLDOMElementPtr properties = document.CreateElement("extendedImageProperties");
    properties.SetAttribute("isNotDeletable", Kavo::Convert::ToBString(m_isNotDeletable));
    element.AppendChild(properties);
}

CString WebImageAsset::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebAsset::Dump(indentLevel));
    text << "IsNotDeletable = " << (m_isNotDeletable ? 1 : 0) << "\n";
    text << "Filename = " << m_value << "\n";
    return text.ToString();
}

} // namespace Common::Webbing

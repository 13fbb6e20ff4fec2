/*
 * Turns a source image path into the path an import writes to, and moves the format's five fields
 * to and from XML attributes. The switch works on the raw DstType, so a value read from XML that
 * no enumerator names takes the default branch and keeps the source path.
 */
#include "Web/WebImageImportFormat.h"

#include "Kavo/Convert.h"
#include "Web/ImageHelper.h"

namespace Common::Webbing {

Kavo::IO::Filename WebImageImportFormat::CalculateDestinationFilepath(const Kavo::IO::Filename& source) const {
    // Keeps the drive, folder and name of the source and swaps only the extension. For example,
    // "C:/pics/a.bmp" with ".png" gives "C:/pics/a.png".
    const auto withType = [&source](const CString& ext) { return source.GetDriveAndDirAndName() + ext; };
    switch (DstType) {
    // ImageHelper chooses the web type from the source's own extension.
    case ImageDstTypeBestWeb: return withType(ImageHelper::GetBestWebTypeForFileType(source.GetExt()));
    case ImageDstTypeGif: return withType(".gif");
    case ImageDstTypeJpg: return withType(".jpg");
    case ImageDstTypePng: return withType(".png");
    default: return source;
    }
}

void WebImageImportFormat::SaveToXmlNode(IXMLDOMElementPtr& element) const {
    element.SetAttribute("dstType", DstType);
    // The two flags are written as text through Convert::ToBString. The numbers go straight to
    // SetAttribute.
    element.SetAttribute("setMaxWidth", Kavo::Convert::ToBString(SetMaxWidth));
    element.SetAttribute("setMaxHeight", Kavo::Convert::ToBString(SetMaxHeight));
    element.SetAttribute("maxWidth", MaxWidth);
    element.SetAttribute("maxHeight", MaxHeight);
}

void WebImageImportFormat::ReadFromXmlNode(IXMLDOMNodePtr& node) {
    // Wraps the attribute text in a _variant_t so that the Convert functions can parse it into
    // each field's type.
    const auto read = [&node](const char* name) { return _variant_t(node.GetAttributeText(name)); };
    if (node.HasAttribute("dstType")) DstType = Kavo::Convert::ToLong(read("dstType"));
    if (node.HasAttribute("setMaxWidth")) SetMaxWidth = Kavo::Convert::ToBoolean(read("setMaxWidth"));
    if (node.HasAttribute("setMaxHeight")) SetMaxHeight = Kavo::Convert::ToBoolean(read("setMaxHeight"));
    if (node.HasAttribute("maxWidth")) MaxWidth = Kavo::Convert::ToUInt(read("maxWidth"));
    if (node.HasAttribute("maxHeight")) MaxHeight = Kavo::Convert::ToUInt(read("maxHeight"));
}

} // namespace Common::Webbing

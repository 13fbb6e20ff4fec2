#pragma once

#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"
#include "Kavo/Xml/XmlDom.h"

namespace Common::Webbing {

// How a re-imported image file is sized and typed: a destination type rule and
// optional limits of width and height. Kept as the attributes of one XML element of
// the image asset's settings. A plain value. Thread-compatible.
class KTWEB_API WebImageImportFormat {
public:
    enum ImageDstTypeEnum {
        ImageDstTypeNone = 0,
        ImageDstTypeBestWeb = 1,
        ImageDstTypeKeep = 2,
        ImageDstTypeGif = 3,
        ImageDstTypeJpg = 4,
        ImageDstTypePng = 5,
    };

    WebImageImportFormat() = default;

    // No rule (DstType 0).
    bool IsEmpty() const { return DstType == ImageDstTypeNone; }

    // The path an imported source gets: by DstType, the same folder and name with the
    // best web type of the source's extension (BestWeb), ".gif", ".jpg" or ".png"; the
    // source unchanged for None, Keep and unknown values.
    Kavo::IO::Filename CalculateDestinationFilepath(const Kavo::IO::Filename& source) const;

    // Writes the five attributes "dstType", "setMaxWidth", "setMaxHeight", "maxWidth",
    // "maxHeight" on the element.
    void SaveToXmlNode(IXMLDOMElementPtr& element) const;
    // Reads those present; a missing attribute leaves its field as it is.
    void ReadFromXmlNode(IXMLDOMNodePtr& node);

    long DstType = ImageDstTypeNone;
    bool SetMaxWidth = false;
    bool SetMaxHeight = false;
    unsigned int MaxWidth = 0;
    unsigned int MaxHeight = 0;
};

} // namespace Common::Webbing

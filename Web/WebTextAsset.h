#pragma once

#include "Framework/Export.h"
#include "Web/WebAsset.h"

namespace Common::Webbing {

// A text asset: its text is Value. Text assets in the link category (message 6263,
// "URL") hold a URL each. Store announces itself to the dependency manager and writes
// the row in one transaction. Errors: as WebAsset. Single-threaded.
class KTWEB_API WebTextAsset : public WebAsset {
public:
    explicit WebTextAsset(WebProject* const web);
    WebTextAsset(const WebTextAsset& other);
    WebTextAsset& operator=(const WebTextAsset& other);
    ~WebTextAsset() override;

    void Store() override;
    using WebAsset::Store;
    void Delete() override;
    void Reset() override;
    CString Dump(unsigned int indentLevel) const override;
    unsigned int GetDisplayIcon() const override;
    // Column 0 is the name, column 1 the text; both compare ignoring letter case.
    _variant_t GetColumnDisplayText(int column) const override;
    using WebAsset::GetColumnDisplayText;
    int CompareColumn(EntityDisplayBase* const other, int column) const override;
    using WebAsset::CompareColumn;
};

} // namespace Common::Webbing

/*
 * Implements the two plain value types that describe a template's content areas. Copying is
 * memberwise, and the only logic is splitting a "valid-articlestyle" value into style names.
 */
#include "Web/WebPageAreaInfo.h"

namespace Common::Webbing {

WebPageAreaInfo::WebPageAreaInfo() = default;
WebPageAreaInfo::WebPageAreaInfo(const WebPageAreaInfo& other) = default;
WebPageAreaInfo& WebPageAreaInfo::operator=(const WebPageAreaInfo& other) = default;
WebPageAreaInfo::~WebPageAreaInfo() = default;

void WebPageAreaInfo::AddValidArticleStyles(const CString& value) {
    if (value == "*") return;
    // An empty value has no ";", so it adds one empty style.
    if (value.Find(';') < 0) {
        ValidArticleStyles.push_back(value);
        return;
    }
    // Every piece between separators, empty ones included ("A;;B" gives three).
    int start = 0;
    // For "A;B": the first ';' is at 1, so "A" is added and start becomes 2. No further ';' is
    // found, so the push after the loop adds "B".
    for (int next = value.Find(';'); next >= 0; next = value.Find(';', start)) {
        ValidArticleStyles.push_back(value.Mid(start, next - start));
        start = next + 1;
    }
    ValidArticleStyles.push_back(value.Mid(start));
}

WebPageAreaConfigTree::WebPageAreaConfigTree() = default;
WebPageAreaConfigTree::WebPageAreaConfigTree(const WebPageAreaConfigTree& other) = default;

WebPageAreaConfigTree& WebPageAreaConfigTree::operator=(const WebPageAreaConfigTree& other) {
    // Copying the list onto itself would first clear what it copies from.
    if (this == &other) return *this;
    Name = other.Name;
    Value = other.Value;
    Children = other.Children;
    Number = other.Number;
    return *this;
}

WebPageAreaConfigTree::~WebPageAreaConfigTree() = default;

} // namespace Common::Webbing

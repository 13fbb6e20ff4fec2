#pragma once

// Internal to the generator (SiteBuilder and GridRenderers): writing into the output folder.

#include "Framework/CString.h"
#include "Web/WebPublishStoreManagerBase.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace Common::Webbing::Generator::Detail {

// The bytes of a file; exists tells whether it could be opened.
std::string ReadFile(const std::filesystem::path& path, bool& exists);
// Writes bytes to path unless the file holds them already; true when it wrote.
bool WriteIfChanged(const std::filesystem::path& path, std::string_view bytes);
// A relative path that names no parent and no root, so that it stays below its base.
bool StaysBelow(const std::string& relative);
// A relative path as a URL path: "/" kept, bytes that would end or change it escaped.
std::string UrlPath(std::string_view path);
// "../" once for every folder of relative: from its folder up to the output folder.
std::string UpToOutput(std::string_view relative);

// The generator's entries in the publish store: one row per output path.
class OutputStore : public WebPublishStoreManagerBase {
public:
    using WebPublishStoreManagerBase::WebPublishStoreManagerBase;
    void Record(const CString& relativePath, const CString& templateName, const CString& objectName, long type);
};

} // namespace Common::Webbing::Generator::Detail

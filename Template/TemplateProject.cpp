#include "Template/TemplateProject.h"

#include "Common/NotifySinks.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/RegularExpressions/RegularExpression.h"
#include "Kavo/Text/StringBuilder.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProjectHelper.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebPage.h"
#include "Web/WebPageAreaInfo.h"

namespace Common::Template {
namespace {

using Common::Webbing::WebPageAreaInfo;
using Kavo::IO::Filename;
using Kavo::Text::RegularExpressions::RegularExpression;
using Kavo::Text::RegularExpressions::RegularExpressionMatchList;

using AreaMap = std::map<CString, WebPageAreaInfo>;

const RegularExpression& AreaPattern() {
    static const RegularExpression pattern(CString(R"re(<kt:grid\s+type\s*=\s*"area"\s*>(.*?)</kt:grid>)re"), "s");
    return pattern;
}

const RegularExpression& ParamPattern() {
    static const RegularExpression pattern(
        CString(R"re(<kt:param\s+name\s*=\s*"([\w_-]+)"\s+value\s*=\s*"([^"]+)"\s*/>)re"), "s");
    return pattern;
}

const RegularExpression& FramesetPattern() {
    static const RegularExpression pattern(CString(R"re(<frameset\b)re"), "i");
    return pattern;
}

// The source of each <frame> element, in document order; either quote style.
const RegularExpression& FramePattern() {
    static const RegularExpression pattern(CString(R"re(<frame\b[^>]*?\bsrc\s*=\s*(?:"([^"]*)"|'([^']*)'))re"), "is");
    return pattern;
}

// Frame files lie beside the template or below its folder: addresses with a scheme,
// absolute paths and paths that climb out of the folder are not read.
bool IsLocalFrameSource(const CString& source) {
    if (source.IsEmpty() || source.GetAt(0) == '/' || source.GetAt(0) == '\\') return false;
    return source.Find(':') < 0;
}

bool IsBelow(const Filename& file, const Filename& folder) {
    const CString& prefix = folder.GetPath();
    return file.GetPath().Left(prefix.GetLength()) == prefix;
}

// The files whose areas make up the page: the template, then its existing frame files.
std::vector<Filename> FilesToScan(const Filename& templateFile, const CString& text, bool& isFrameset) {
    std::vector<Filename> files{templateFile};
    isFrameset = FramesetPattern().Test(text);
    if (!isFrameset) return files;
    RegularExpressionMatchList frames;
    FramePattern().Execute(text, frames);
    const Filename folder = templateFile.GetDriveAndDir();
    for (const auto& frame : frames) {
        CString source = frame->GetGroup(1).Success ? frame->GetSubMatch(0) : frame->GetSubMatch(1);
        source.Trim();
        if (!IsLocalFrameSource(source)) continue;
        const Filename file = (folder + source).GetUnwindPath();
        if (IsBelow(file, folder) && file.FileExists()) files.push_back(file);
    }
    return files;
}

// StringHelper::ReadTextFile turns legacy single-byte text into UTF-8, which the
// patterns need.
CString ReadTemplateText(const Filename& file) { return StringHelper::ReadTextFile(file); }

} // namespace

struct TemplateProject::Private {
    struct AreaCacheEntry {
        AreaMap areas;
        CString text;
    };

    bool cacheActive = false;
    bool cachingAllowed = IsInternalCachingAllowed();
    std::map<long, AreaCacheEntry> areaCache;
};

TemplateProject::TemplateProject(ITemplateProjectNotifySink* const sink, TemplateProjectsManager* const registry)
    : m_sink(sink), m_registry(registry), m_settings(this), m_private(std::make_unique<Private>()) {}

TemplateProject::~TemplateProject() {
    delete m_itemTemplateManager;
    m_itemTemplateManager = nullptr;
}

void TemplateProject::Init() {
    CreateTagTemplateManager();
    CreateTextTemplateManager();
    CreateGridTemplateManager();
    CreateItemTemplateManager();
}

// The tag, text and grid template managers are not built yet: nothing to create.
void TemplateProject::CreateTagTemplateManager() {}
void TemplateProject::CreateTextTemplateManager() {}
void TemplateProject::CreateGridTemplateManager() {}

void TemplateProject::CreateItemTemplateManager() {
    delete m_itemTemplateManager;
    m_itemTemplateManager = nullptr;
    m_itemTemplateManager = new ItemTemplateManager(this);
    m_itemTemplateManager->SetCacheActive(m_private->cacheActive);
}

void TemplateProject::Load(const char* folder) {
    try {
        Init();
        // Areas found for pages of a previously loaded folder do not apply any more.
        m_private->areaCache.clear();
        m_settings.Load(folder);
        IsLoaded = true;
        IsEmpty = false;
        OnLoadedTemplateProject();
        if (m_sink) m_sink->OnTemplateProjectLoaded(this);
    } catch (...) {
        try {
            Close();
        } catch (...) {
            // The failure of the load is the one to report.
        }
        throw;
    }
}

void TemplateProject::Store() { m_settings.Store(); }

void TemplateProject::Close() {
    m_settings.Reset();
    IsLoaded = false;
    IsEmpty = true;
    OnClosedTemplateProject();
    if (m_sink) m_sink->OnTemplateProjectClosed(this);
}

CString TemplateProject::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text << "ID = " << get_ID() << "\n";
    text << "IsLoaded = " << IsLoaded << "\n";
    text << "IsEmpty = " << IsEmpty << "\n";
    return std::move(text).ToString();
}

void TemplateProject::SetCacheActive(bool active) {
    m_private->cacheActive = active;
    if (m_itemTemplateManager) m_itemTemplateManager->SetCacheActive(active);
}

bool TemplateProject::IsCacheActive() const { return m_private->cachingAllowed && m_private->cacheActive; }

void TemplateProject::ClearCache() {
    m_private->areaCache.clear();
    if (m_itemTemplateManager) m_itemTemplateManager->ClearCache();
}

void TemplateProject::GetAllFormGridTemplateNames(std::vector<CString>& names) const {
    names.clear();
    Kavo::Data::DataRecordset rows = m_settings.get_Connection().Execute(
        Kavo::Data::Sql::Format("SELECT DISTINCT [Name] FROM GridTemplate WHERE [Type]='%s' ORDER BY [Name]",
                                TemplateProjectHelper::GetStringByGridType(GridTemplate::TypeFormular)));
    for (; !rows.Eof(); rows.MoveNext()) names.push_back(rows.GetText("Name"));
}

CString TemplateProject::GetAreaInfos(Common::Webbing::WebPage* const page, AreaMap& areas) const {
    // Without a page the registry raises its error below.
    const bool cached = page && IsCacheActive();
    if (cached) {
        const auto found = m_private->areaCache.find(page->ID);
        if (found != m_private->areaCache.end()) {
            areas = found->second.areas;
            return found->second.text;
        }
    }
    areas.clear();

    // Finding the file needs no registered projects, so a registry of the moment serves
    // a project opened without one.
    Filename templateFile;
    if (m_registry) {
        templateFile = m_registry->GetPageTemplateFileName(page, this);
    } else {
        const TemplateProjectsManager registry;
        templateFile = registry.GetPageTemplateFileName(page, this);
    }

    const CString templateText = ReadTemplateText(templateFile);
    bool isFrameset = false;
    const std::vector<Filename> files = FilesToScan(templateFile, templateText, isFrameset);

    CString names;
    RegularExpressionMatchList found;
    RegularExpressionMatchList params;
    for (const Filename& file : files) {
        const CString text = file == templateFile ? templateText : ReadTemplateText(file);
        AreaPattern().Execute(text, found);
        for (const auto& match : found) {
            WebPageAreaInfo info;
            info.IsFrameset = isFrameset;
            info.TemplateFile = templateFile.GetPath();
            info.SourceFile = file.GetPath();
            ParamPattern().Execute(match->GetSubMatch(0), params);
            for (const auto& param : params) {
                const CString& name = param->GetSubMatch(0);
                if (name == "area-name") info.AreaName = param->GetSubMatch(1);
                else if (name == "valid-articlestyle") info.AddValidArticleStyles(param->GetSubMatch(1));
            }
            names = info.AreaName + names;
            areas[info.AreaName] = info;
        }
    }

    if (cached) m_private->areaCache[page->ID] = Private::AreaCacheEntry{areas, names};
    return names;
}

} // namespace Common::Template

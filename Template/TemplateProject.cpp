/*
 * Builds and runs one template project. It creates one manager per template kind, loads and closes
 * the project's settings, and scans page template files for the areas and grids their markup
 * declares. Load runs Init before the settings, so every manager exists and has the project's
 * cache flag; on any failure Load closes the project and rethrows. GetAreaInfos and
 * GetGridDefinitions follow one path: read the template as UTF-8, decide whether it is a frameset,
 * add the frame files that lie below its folder and exist, then scan the texts. Area results are
 * kept per page ID in the private area cache, which Load and ClearCache empty.
 */
#include "Template/TemplateProject.h"

#include "Common/NotifySinks.h"
#include "Common/TemplateProjectException.h"
#include "Kavo/Core/HtmlFrameHelper.h"
#include "Kavo/Core/StringHelper.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Text/StringBuilder.h"
#include "Template/AreaMarkup.h"
#include "Template/GridMarkup.h"
#include "Template/GridTemplate.h"
#include "Template/HtmlGridDefinition.h"
#include "Template/ItemTemplate.h"
#include "Template/TagTemplate.h"
#include "Template/TemplateProjectHelper.h"
#include "Template/TemplateProjectsManager.h"
#include "Template/TextTemplate.h"
#include "Web/WebPage.h"
#include "Web/WebPageAreaInfo.h"

#include <boost/make_shared.hpp>

namespace Common::Template {
namespace {

using Common::Webbing::WebPageAreaInfo;
using Kavo::IO::Filename;

using AreaMap = std::map<CString, WebPageAreaInfo>;

// Frame files lie beside the template or below its folder: addresses with a scheme,
// absolute paths and paths that climb out of the folder are not read.
bool IsLocalFrameSource(const CString& source) {
    // Empty text and text that starts with a separator are refused. Any colon (a drive letter or a
    // scheme such as "http:") refuses the rest, so "sub/a.htm" passes and "c:a.htm" does not.
    if (source.IsEmpty() || source.GetAt(0) == '/' || source.GetAt(0) == '\\') return false;
    return source.Find(':') < 0;
}

// Compares plain path text: the file counts as below when its path starts with the folder's path.
// The caller unwinds ".." first, so "x/../../y" cannot pass by its prefix alone.
bool IsBelow(const Filename& file, const Filename& folder) {
    const CString& prefix = folder.GetPath();
    return file.GetPath().Left(prefix.GetLength()) == prefix;
}

// False when text cannot hold a frameset tag, lacking the letters of its name in any case.
// Most templates are no framesets, and the full tag scan costs as much as reading the file.
bool MayBeFrameset(std::string_view text) {
    // Only the first letter is searched for. The other seven are compared after | 0x20, which
    // folds ASCII capitals to small letters. A true result is only a hint, confirmed afterwards by
    // HtmlFrameHelper::IsFrameset.
    constexpr std::string_view name = "frameset";
    const auto matchesAt = [&](std::size_t pos) {
        // Guards the index. With text "xxFram" (size 6) and pos 2, only four characters remain,
        // fewer than eight, so there is no match.
        if (text.size() - pos < name.size()) return false;
        for (std::size_t i = 1; i < name.size(); ++i)
            if ((text[pos + i] | 0x20) != name[i]) return false;
        return true;
    };
    // Keeps one cursor per letter case. npos is the largest size_t, so the comparison picks the
    // earlier hit and a finished cursor never wins. For "a F f", upper (2) is tried before lower
    // (4); then only upper moves on.
    std::size_t lower = text.find('f'), upper = text.find('F');
    while (lower != std::string_view::npos || upper != std::string_view::npos) {
        const bool isLower = lower < upper;
        const std::size_t pos = isLower ? lower : upper;
        if (matchesAt(pos)) return true;
        (isLower ? lower : upper) = text.find(isLower ? 'f' : 'F', pos + 1);
    }
    return false;
}

// The files whose areas make up the page: the template, then its existing frame files.
std::vector<Filename> FilesToScan(const Filename& templateFile, const CString& text, bool& isFrameset) {
    std::vector<Filename> files{templateFile};
    // The cheap filter runs first, so a text without these letters skips the full tag scan.
    isFrameset = MayBeFrameset(text.view()) && HtmlFrameHelper::IsFrameset(text);
    if (!isFrameset) return files;
    std::vector<CString> sources;
    HtmlFrameHelper::GetFrames(text, sources);
    const Filename folder = templateFile.GetDriveAndDir();
    for (const CString& source : sources) {
        if (!IsLocalFrameSource(source)) continue;
        // Unwinding resolves ".." before the prefix check.
        const Filename file = (folder + source).GetUnwindPath();
        // Missing frame files are skipped without error, and a frame source listed twice is added
        // twice.
        if (IsBelow(file, folder) && file.FileExists()) files.push_back(file);
    }
    return files;
}

// StringHelper::ReadTextFile turns legacy single-byte text into UTF-8. What is still not
// UTF-8 (a file with a UTF-8 mark and other bytes) would give area names no one can store.
CString ReadTemplateText(const Filename& file) {
    CString text = StringHelper::ReadTextFile(file);
    // pos is the offset of the first byte that is not valid UTF-8; npos means the whole text is
    // valid.
    const std::size_t pos = StringHelper::FindInvalidUtf8(text.view());
    if (pos != std::string_view::npos)
        throw TemplateProjectException("The page template file '%s' is not valid UTF-8 text (byte %d)", file,
                                       static_cast<long long>(pos));
    return text;
}

// One info per area declaration of text, in document order, appended to infos.
void AddAreaInfos(const CString& text, const WebPageAreaInfo& fileInfo, std::vector<WebPageAreaInfo>& infos) {
    // Each markup starts from a copy of fileInfo (frameset flag, template and source paths). It
    // then takes its area name and article styles from its parameters. Other parameters are
    // ignored, and without "area-name" the name copied from fileInfo stays.
    for (const AreaMarkup& markup : ScanAreaMarkup(text.view())) {
        WebPageAreaInfo& info = infos.emplace_back(fileInfo);
        for (const auto& [name, value] : markup.Params) {
            if (name == "area-name") info.AreaName = value;
            else if (name == "valid-articlestyle") info.AddValidArticleStyles(value);
        }
    }
}

} // namespace

// The cache state lives here. cachingAllowed is read once at construction, while cacheActive
// follows SetCacheActive.
struct TemplateProject::Private {
    struct AreaCacheEntry {
        AreaMap areas;
        CString text;
    };

    bool cacheActive = false;
    bool cachingAllowed = IsInternalCachingAllowed();
    // Keyed by page ID. Each entry holds both the map and the run-together names that GetAreaInfos
    // returns.
    std::map<long, AreaCacheEntry> areaCache;
};

TemplateProject::TemplateProject(ITemplateProjectNotifySink* const sink, TemplateProjectsManager* const registry)
    : m_sink(sink), m_registry(registry), m_settings(this), m_private(std::make_unique<Private>()) {}

TemplateProject::~TemplateProject() {
    delete m_itemTemplateManager;
    m_itemTemplateManager = nullptr;
    delete m_gridTemplateManager;
    m_gridTemplateManager = nullptr;
    delete m_tagTemplateManager;
    m_tagTemplateManager = nullptr;
    delete m_textTemplateManager;
    m_textTemplateManager = nullptr;
}

// Tag and text managers are made before grid and item ones. Calling Init on a loaded project
// discards every manager together with its cache.
void TemplateProject::Init() {
    CreateTagTemplateManager();
    CreateTextTemplateManager();
    CreateGridTemplateManager();
    CreateItemTemplateManager();
}

void TemplateProject::CreateTagTemplateManager() {
    // The pointer is nulled before new, so a throwing constructor leaves it null rather than
    // pointing at the deleted manager. The new manager takes the project's flag at once, so a
    // cache switched on before Load stays on.
    delete m_tagTemplateManager;
    m_tagTemplateManager = nullptr;
    m_tagTemplateManager = new TagTemplateManager(this);
    m_tagTemplateManager->SetCacheActive(m_private->cacheActive);
}

void TemplateProject::CreateTextTemplateManager() {
    delete m_textTemplateManager;
    m_textTemplateManager = nullptr;
    m_textTemplateManager = new TextTemplateManager(this);
    m_textTemplateManager->SetCacheActive(m_private->cacheActive);
}

void TemplateProject::CreateGridTemplateManager() {
    delete m_gridTemplateManager;
    m_gridTemplateManager = nullptr;
    m_gridTemplateManager = new GridTemplateManager(this);
    m_gridTemplateManager->SetCacheActive(m_private->cacheActive);
}

void TemplateProject::CreateItemTemplateManager() {
    delete m_itemTemplateManager;
    m_itemTemplateManager = nullptr;
    m_itemTemplateManager = new ItemTemplateManager(this);
    m_itemTemplateManager->SetCacheActive(m_private->cacheActive);
}

void TemplateProject::Load(const char* folder) {
    try {
        // Init comes first so the managers exist even when the settings fail; Close then runs on a
        // complete project.
        Init();
        // Areas found for pages of a previously loaded folder do not apply any more.
        m_private->areaCache.clear();
        // Opens the database through the settings; a failure here reaches the catch below.
        m_settings.Load(folder);
        IsLoaded = true;
        IsEmpty = false;
        OnLoadedTemplateProject();
        if (m_sink) m_sink->OnTemplateProjectLoaded(this);
    } catch (...) {
        try {
            // Resets the settings and tells the sink of a close, although no load was reported to
            // it.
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

// The flag is kept, so managers made later by Init take it too. Each manager itself applies its
// own caching allowance.
void TemplateProject::SetCacheActive(bool active) {
    m_private->cacheActive = active;
    if (m_itemTemplateManager) m_itemTemplateManager->SetCacheActive(active);
    if (m_gridTemplateManager) m_gridTemplateManager->SetCacheActive(active);
    if (m_tagTemplateManager) m_tagTemplateManager->SetCacheActive(active);
    if (m_textTemplateManager) m_textTemplateManager->SetCacheActive(active);
}

// Both must hold. With caching disallowed at construction, SetCacheActive(true) still leaves this
// false.
bool TemplateProject::IsCacheActive() const { return m_private->cachingAllowed && m_private->cacheActive; }

void TemplateProject::ClearCache() {
    // Only the area cache belongs to the project itself; the others belong to the managers.
    m_private->areaCache.clear();
    if (m_itemTemplateManager) m_itemTemplateManager->ClearCache();
    if (m_gridTemplateManager) m_gridTemplateManager->ClearCache();
    if (m_tagTemplateManager) m_tagTemplateManager->ClearCache();
    if (m_textTemplateManager) m_textTemplateManager->ClearCache();
}

void TemplateProject::GetAllFormGridTemplateNames(std::vector<CString>& names) const {
    names.clear();
    Kavo::Data::DataRecordset rows = m_settings.get_Connection().Execute(
        Kavo::Data::Sql::Format("SELECT DISTINCT [Name] FROM GridTemplate WHERE [Type]='%s' ORDER BY [Name]",
                                TemplateProjectHelper::GetStringByGridType(GridTemplate::TypeFormular)));
    // One name per row; DISTINCT drops names that several rows share.
    for (; !rows.Eof(); rows.MoveNext()) names.push_back(rows.GetText("Name"));
}

CString TemplateProject::GetAreaInfos(Common::Webbing::WebPage* const page, AreaMap& areas) const {
    // Without a page the registry raises its error below.
    const bool cached = page && IsCacheActive();
    // A hit hands back copies of the stored map and names without reading any file.
    if (cached) {
        const auto found = m_private->areaCache.find(page->ID);
        if (found != m_private->areaCache.end()) {
            areas = found->second.areas;
            return found->second.text;
        }
    }
    // Cleared only on a miss; on a hit the assignment above replaces areas wholesale.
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

    // The template is read before its frames, so a template that is not UTF-8 raises before any
    // area is found.
    const CString templateText = ReadTemplateText(templateFile);
    bool isFrameset = false;
    const std::vector<Filename> files = FilesToScan(templateFile, templateText, isFrameset);

    std::vector<WebPageAreaInfo> found;
    for (const Filename& file : files) {
        // Each area carries its own file as SourceFile, while TemplateFile stays the frameset
        // template.
        WebPageAreaInfo fileInfo;
        fileInfo.IsFrameset = isFrameset;
        fileInfo.TemplateFile = templateFile.GetPath();
        fileInfo.SourceFile = file.GetPath();
        // The template text already read is reused rather than read a second time.
        AddAreaInfos(file == templateFile ? templateText : ReadTemplateText(file), fileInfo, found);
    }

    // Each name goes in front of those before it; built back to front, not by prepending,
    // which copies the text once per area.
    std::string names;
    // Declarations "Head", "Main", "Foot", in that order, give "FootMainHead".
    for (auto info = found.rbegin(); info != found.rend(); ++info) names += info->AreaName.view();
    // A later declaration of the same name replaces an earlier one in the map, though both names
    // stay in the returned text.
    for (WebPageAreaInfo& info : found) {
        const CString name = info.AreaName;
        areas[name] = std::move(info);
    }

    // Stored only when the cache was active and a page given at the start of the call.
    if (cached) m_private->areaCache[page->ID] = Private::AreaCacheEntry{areas, names};
    return names;
}

void TemplateProject::GetGridDefinitions(const CString& templateFile, GridDefinitionList& out) {
    // Emptied before reading, so a read error leaves out empty.
    out.clear();
    const Filename file(templateFile);
    const CString templateText = ReadTemplateText(file);
    bool isFrameset = false;
    const std::vector<Filename> files = FilesToScan(file, templateText, isFrameset);
    // The frames' texts follow the frameset's, scanned as one text.
    CString framesetText;
    // With frames the texts are joined: the frameset's first, then each frame's in the order
    // FilesToScan found them.
    if (files.size() > 1) {
        framesetText = templateText;
        for (std::size_t i = 1; i < files.size(); ++i) framesetText += ReadTemplateText(files[i]);
    }
    // Refers to whichever text applies, avoiding a copy of the template text when there are no
    // frames.
    const CString& text = files.size() > 1 ? framesetText : templateText;

    // Every definition gets the template's own file name, including grids found in frame files.
    const CString fileName = file.GetNameAndExt();
    for (const GridMarkup& markup : ScanGridMarkup(text.view())) {
        auto definition = boost::make_shared<HtmlGridDefinition>();
        definition->FileName = fileName;
        definition->GridType = HtmlGridDefinition::GetGridTypeByString(markup.Type.view());
        definition->Name = markup.Name;
        for (const auto& [name, value] : markup.Params) definition->SetParameter(name.view(), value);
        out.push_back(std::move(definition));
    }
}

TemplateProject::GridDefinitionPtr TemplateProject::GetGridDefinition(const CString& templateFile,
                                                                     const CString& gridName,
                                                                     HtmlGridDefinition::GridTypeEnum gridType) {
    // Parses the file again on every call, since nothing is cached; several lookups in one file
    // cost one full scan each.
    GridDefinitionList definitions;
    GetGridDefinitions(templateFile, definitions);
    // Both type and name must match exactly; the first match in document order wins.
    for (GridDefinitionPtr& definition : definitions)
        if (definition->GridType == gridType && definition->Name == gridName) return definition;
    return {};
}

} // namespace Common::Template

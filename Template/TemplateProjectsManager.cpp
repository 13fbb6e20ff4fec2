/*
 * Keeps the template projects a host has opened and answers lookups against them.
 * GetTemplateByFolder and GetTemplateByID first try their cache, then scan m_templates, and only
 * GetTemplateByFolder opens and registers a project that is not there yet. GetPageTemplateFileName
 * resolves a page's template file through two caches, first by parent page and then by folder and
 * name, before it scans the templates folder. The intersect methods take the first project's list
 * and filter it by every later project's list. The caches are read and filled only while
 * IsCacheActive holds; RemoveTemplate, RemoveAllTemplates and ClearCache empty them.
 */
#include "Template/TemplateProjectsManager.h"

#include "Common/MessageRaising.h"
#include "Common/TemplateProjectException.h"
#include "Framework/FileFind.h"
#include "Kavo/Core/ShellLink.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Resources/ResourceIds.h"
#include "Template/ItemTemplate.h"
#include "Template/TemplateProject.h"
#include "Web/WebArticle.h"
#include "Web/WebArticleStyle.h"
#include "Web/WebPage.h"
#include "Web/WebPageManager.h"
#include "Web/WebProject.h"
#include "Web/WebProjectFolder.h"
#include "Web/WebSettingsTemplateLink.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

namespace Common::Template {

using Kavo::IO::Filename;
using namespace KtCommonWebTemplate::Resources;
namespace Sql = Kavo::Data::Sql;

namespace {

// Folders compare as the original file system did: no trailing separator, any case.
CString ComparableFolder(const Filename& path) {
    // Works on a copy so the caller's path keeps its separator. For example "C:\T\Proj\" and
    // "c:\t\proj" both become "c:\t\proj".
    Filename folder(path);
    folder.SetBackslash(false);
    CString text = folder.GetPath();
    text.MakeLower();
    return text;
}

// Takes the text by value and returns the lowered copy, so the caller's text is left as it is; the
// result is used as a case-blind set key.
CString Lower(CString text) {
    text.MakeLower();
    return text;
}

// Marked noreturn so Required and the other callers need no value after the raise.
[[noreturn]] void RaiseNoTemplate() { RaiseMessage<Kavo::ApplicationException>(IDS_TEMPLATE_NOT_PRESENT); }

// Returns its argument so a call could be chained; the callers here only use it as a null check
// that raises the "template not present" message.
template <typename T> T* Required(T* templateProject) {
    if (!templateProject) RaiseNoTemplate();
    return templateProject;
}

// The operation text names the caller in the message, e.g. "GetPageFileName: no page given."
const Common::Webbing::WebPage& RequiredPage(const Common::Webbing::WebPage* page, const char* operation) {
    if (!page) throw Kavo::ApplicationException("%s: no page given.", operation);
    return *page;
}

// The article and style overloads of the item template lookups share this null check and then
// forward the style name.
const CString& StyleNameOf(const Common::Webbing::WebArticle* article) {
    if (!article) throw Kavo::ApplicationException("Item templates: no article given.");
    return article->ArticleStyleName;
}

const CString& StyleNameOf(const Common::Webbing::WebArticleStyle* style) {
    if (!style) throw Kavo::ApplicationException("Item templates: no article style given.");
    return style->Name;
}

// The page manager is required as well, because both page file methods call
// PageManager->GetVirtualPagePath.
Common::Webbing::WebProject& WebOf(const Common::Webbing::WebPage& page, const char* operation) {
    Common::Webbing::WebProject* web = page.GetWeb();
    if (!web || !web->PageManager) throw Kavo::ApplicationException("%s: the page belongs to no web project.", operation);
    return *web;
}

// Keeps names that the other list also has (in any letter case), in their own order.
void KeepCommon(std::vector<CString>& names, const std::vector<CString>& other) {
    // The other list's names go into a set in lower case, and erase-remove keeps the survivors in
    // their order. Example: names {"Home","News"} and other {"news"} give {"News"}. A name that
    // appears twice in names is kept twice when it is present.
    std::set<CString> present;
    for (const CString& name : other) present.insert(Lower(name));
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&present](const CString& name) { return !present.count(Lower(name)); }),
                names.end());
}

// The real path of a folder, so that links leading back to a scanned folder are seen.
std::string ScanKey(const Filename& folder) {
    // The error_code overload of canonical does not throw. When it fails, for example on a missing
    // folder, the text as given becomes the key instead.
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(std::filesystem::path(folder.GetString()), ec);
    return ec ? std::string(folder.GetString()) : real.string();
}

void ScanForTemplates(std::vector<CString>& list, const Filename& folder, std::set<std::string>& scanned) {
    // insert reports false for a key that is already present, which ends recursion through links
    // that lead back into a scanned folder.
    if (!scanned.insert(ScanKey(folder)).second) return;
    Filename pattern(folder);
    // The trailing separator makes "*.*" match entries inside the folder.
    pattern.SetBackslash(true);
    CFileFind finder;
    bool more = finder.FindFile(pattern + "*.*");
    while (more) {
        // FindNextFile must be called before each entry is read. Its result only says whether
        // another entry follows, so the last entry is still handled.
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        const CString entry = finder.GetFilePath();
        // Symbolic links to files are skipped; only links to directories are followed.
        if (finder.IsSymbolicLink()) {
            // A symbolic link stands for a shell link: followed, never listed itself.
            if (finder.IsDirectory()) ScanForTemplates(list, Filename(entry), scanned);
            continue;
        }
        if (!finder.IsDirectory()) {
            // Compared in lower case, so ".LNK" also counts. The link target's entries are
            // scanned, not the target folder itself.
            if (Lower(Filename(entry).GetExt()) == ".lnk") {
                ShellLink link;
                if (link.Load(Filename(entry)) && link.GetPath().DirectoryExists())
                    ScanForTemplates(list, link.GetPath(), scanned);
            }
            continue;
        }
        // Only direct subfolders that hold a template database are listed. Other subfolders are
        // not searched below.
        if (TemplateProjectsManager::IsValidTemplatePath(entry)) list.push_back(entry);
    }
}

} // namespace

// The setting is read once here, so changing it later does not affect an existing registry.
TemplateProjectsManager::TemplateProjectsManager() : m_cachingAllowed(IsInternalCachingAllowed()) {}

TemplateProjectsManager::~TemplateProjectsManager() = default;

// ---- Folders ----

bool TemplateProjectsManager::IsValidTemplatePath(const char* path) {
    // A null path counts as empty and gives false.
    const Filename folder(path ? path : "");
    if (folder.IsEmpty() || !folder.DirectoryExists()) return false;
    // Finds the database in any letter case, e.g. "Template.MDB".
    const Filename database = Filename::FindChildNoCase(folder, "template.mdb");
    return !database.IsEmpty() && database.FileExists();
}

void TemplateProjectsManager::GetOpenableTemplatesPathList(std::vector<CString>& list, const char* folder) {
    // A fresh scanned set is used on every call. The list is appended to and never cleared.
    std::set<std::string> scanned;
    ScanForTemplates(list, Filename(folder ? folder : ""), scanned);
}

// ---- Registry ----

TemplateProjectsManager::TemplateProjectPtr TemplateProjectsManager::GetTemplateByFolder(const char* folder,
                                                                                         bool open) const {
    // The folder cache is keyed by the text exactly as given, so "C:\P" and "c:\p\" are separate
    // entries that lead to the same project.
    const CString given(folder ? folder : "");
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cacheByFolder.find(given);
        if (found != m_cacheByFolder.end()) return found->second;
    }
    // Unlike the cache, the list scan compares the normalised form, so either spelling finds the
    // registered project.
    const CString key = ComparableFolder(Filename(given));
    if (!key.IsEmpty()) {
        for (const TemplateProjectPtr& project : m_templates) {
            if (ComparableFolder(project->GetSettings().BaseFolder) != key) continue;
            if (cached) m_cacheByFolder[given] = project;
            return project;
        }
    }
    // An empty folder names no template project, and must not open the current folder.
    if (!open || key.IsEmpty()) RaiseMessage<TemplateProjectException>(IDS_TEMPLATE_PROJECT_NOT_FOUND, given);

    // The method is const but registers projects, so it casts away const on this and relies on the
    // mutable members. The project gets no parent here.
    TemplateProjectPtr project(new TemplateProject(nullptr, const_cast<TemplateProjectsManager*>(this)));
    // Load may throw. The push_back comes after it, so a failed load leaves the registry
    // unchanged.
    project->Load(given); // a failure leaves nothing registered
    // Reads the flag itself rather than IsCacheActive, the same value that SetCacheActive passes
    // to every registered project.
    if (m_cacheActive) project->SetCacheActive(true);
    m_templates.push_back(project);
    if (cached) m_cacheByFolder[given] = project;
    return project;
}

// A linear scan that returns the first match in opening order. Misses are not cached.
TemplateProjectsManager::TemplateProjectPtr TemplateProjectsManager::GetTemplateByID(long id) const {
    const bool cached = IsCacheActive();
    if (cached) {
        const auto found = m_cacheByID.find(id);
        if (found != m_cacheByID.end()) return found->second;
    }
    for (const TemplateProjectPtr& project : m_templates) {
        if (project->get_ID() != id) continue;
        if (cached) m_cacheByID[id] = project;
        return project;
    }
    return {};
}

bool TemplateProjectsManager::HasTemplate(const TemplateProjectPtr& project) const {
    if (!project) return false;
    // Matching is by ID, so a different object with the same ID also counts as present.
    const TemplateProjectPtr registered = GetTemplateByID(project->get_ID());
    return registered && registered->get_IsLoaded();
}

void TemplateProjectsManager::RemoveTemplate(const TemplateProjectPtr& project) {
    // Only the first occurrence is removed from the list.
    const auto found = std::find(m_templates.begin(), m_templates.end(), project);
    if (found != m_templates.end()) m_templates.erase(found);
    // A cached entry would still hand the removed project out.
    std::erase_if(m_cacheByFolder, [&project](const auto& entry) { return entry.second == project; });
    std::erase_if(m_cacheByID, [&project](const auto& entry) { return entry.second == project; });
    // The by-parent keys hold raw project addresses, so the whole map is dropped. The
    // folder-and-name cache stays because its keys do not depend on the project.
    m_cachePageTemplateFilesByParent.clear();
}

void TemplateProjectsManager::RemoveAllTemplates() {
    // Unlike ClearCache, this does not clear the projects' own caches before dropping them.
    m_templates.clear();
    m_cacheByFolder.clear();
    m_cacheByID.clear();
    m_cachePageTemplateFiles.clear();
    m_cachePageTemplateFilesByParent.clear();
}

// ---- Page files ----

Filename TemplateProjectsManager::GetPageTemplateFileName(const Common::Webbing::WebPage* const page,
                                                          const TemplateProject* const templateProject) const {
    // The template is checked before the page, so a missing template is reported first.
    Required(templateProject);
    const Common::Webbing::WebPage& thePage = RequiredPage(page, "GetPageTemplateFileName");
    const bool cached = IsCacheActive();
    const CString& templatesFolder = templateProject->GetSettings().TemplatesFolder.GetPath();
    std::string parentKey;
    if (cached) {
        // The key is built from raw bytes: the project address, the web address, the parent ID,
        // then the page's own template text. Sibling pages with the same template text share a
        // key, so the project folder lookup below runs once per parent.
        const long parentID = thePage.ParentPageID;
        const Common::Webbing::WebProject* const web = thePage.GetWeb();
        parentKey.reserve(sizeof templateProject + sizeof web + sizeof parentID + thePage.Template.GetLength());
        parentKey.append(reinterpret_cast<const char*>(&templateProject), sizeof templateProject);
        parentKey.append(reinterpret_cast<const char*>(&web), sizeof web);
        parentKey.append(reinterpret_cast<const char*>(&parentID), sizeof parentID);
        parentKey.append(thePage.Template.view());
        const auto found = m_cachePageTemplateFilesByParent.find(parentKey);
        // The stored templates folder must match, so an entry is not reused when another project
        // sits at the same address or the folder changed.
        if (found != m_cachePageTemplateFilesByParent.end() &&
            found->second.templatesFolder == templatesFolder)
            return found->second.file;
    }
    CString name = thePage.Template;
    // The project folder's template is consulted only when the page belongs to a web that has a
    // page manager.
    if (name.IsEmpty() && thePage.GetWeb() && thePage.GetWeb()->PageManager) {
        const boost::shared_ptr<Common::Webbing::WebProjectFolder> folder = thePage.GetProjectFolder();
        if (folder) name = folder->Template;
    }
    if (name.IsEmpty()) name = "default";

    Filename folder(templateProject->GetSettings().TemplatesFolder);
    folder.SetBackslash(false);
    // The name part of the key keeps its letter case, so "Home" and "home" are cached separately
    // even though the file search ignores case.
    const auto key = std::make_pair(folder.GetPath().str(), name.str());
    if (cached) {
        const auto found = m_cachePageTemplateFiles.find(key);
        if (found != m_cachePageTemplateFiles.end()) {
            Filename file(found->second);
            // A folder-and-name hit is also recorded under the parent key, so the next sibling
            // stops at the first cache.
            m_cachePageTemplateFilesByParent[parentKey] = {templatesFolder, file};
            return file;
        }
    }
    CString pattern;
    // Example: folder "C:\T\templates" and name "home" give "C:\T\templates/home.*"; this text is
    // also what the not-found message shows.
    pattern.Format("%s/%s.*", folder.GetPath(), name);
    // The name is typed by users: one that reaches into another folder finds nothing.
    const bool plainName = name.FindOneOf("/\\") < 0 && name != "." && name != "..";

    // "name.*" also matches "name.frame.top.html"; only the name with one extension is
    // the page template. Several extensions: the first in name order, on any disk.
    std::vector<CString> found;
    CFileFind finder;
    // When the name is not plain, for example "../x" or "sub\home", FindFile is never called,
    // found stays empty and the not-found message is raised.
    bool more = plainName && finder.FindFile(pattern);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory()) continue;
        // GetFileTitle drops only the last extension. "home.frame.top.html" gives
        // "home.frame.top", which differs from "home", while "Home.HTM" gives "Home", which
        // matches because case is ignored.
        if (finder.GetFileTitle().CompareNoCase(name) != 0) continue;
        found.push_back(finder.GetFilePath());
    }
    if (found.empty()) RaiseMessage<TemplateProjectException>(IDS_TEMPLATE_FILE_NOT_FOUND, pattern);
    // Misses are not kept: a template added later is found on the next call.
    const CString file = *std::min_element(found.begin(), found.end());
    // Nothing is stored while the cache is off.
    if (!cached) return Filename(file);
    m_cachePageTemplateFiles[key] = file;
    m_cachePageTemplateFilesByParent[parentKey] = {templatesFolder, Filename(file)};
    return Filename(file);
}

Filename TemplateProjectsManager::GetPageFileName(Common::Webbing::WebPage* const page,
                                                  TemplateProject* const templateProject) const {
    Required(templateProject);
    Common::Webbing::WebProject& web = WebOf(RequiredPage(page, "GetPageFileName"), "GetPageFileName");
    Filename output = web.Settings.get_OutputBaseFolder();
    // The trailing separator is dropped so that the virtual path's leading "/" gives exactly one.
    // Example: "C:\out\" and "/news/a.html" give "C:\out/news/a.html".
    output.SetBackslash(false);
    // The virtual path starts with "/" and stays below the output folder.
    return Filename(output.GetPath() + web.PageManager->GetVirtualPagePath(page, templateProject));
}

Filename TemplateProjectsManager::GetRelativePageFileName(Common::Webbing::WebPage* const page,
                                                          TemplateProject* const templateProject) const {
    Required(templateProject);
    Common::Webbing::WebProject& web = WebOf(RequiredPage(page, "GetRelativePageFileName"), "GetRelativePageFileName");
    CString path = web.PageManager->GetVirtualPagePath(page, templateProject);
    // Every leading '/' is removed, which makes the path relative.
    path.TrimLeft('/');
    return Filename(path);
}

Filename TemplateProjectsManager::GetRelativeTemplateOutputFolder(Common::Webbing::WebProject* const web,
                                                                  TemplateProject* const templateProject) const {
    Required(templateProject);
    if (!web) throw Kavo::ApplicationException("GetRelativeTemplateOutputFolder: no web project given.");
    const CString key = ComparableFolder(templateProject->GetSettings().BaseFolder);
    for (const auto& link : web->Settings.get_TemplateLinks()) {
        // Links match by the normalised folder, the same way GetTemplateByFolder compares folders.
        if (ComparableFolder(link->get_TemplateFolder()) != key) continue;
        Filename output = web->Settings.get_OutputBaseFolder();
        output.SetBackslash(false);
        const CString linkOutput = link->get_OutputBaseFolder().GetPath();
        // A text prefix test that is case-sensitive. With output "C:\out", the link folder
        // "C:\out\tpl" gives "\tpl"; a link folder outside the output folder keeps its full text.
        const CString relative =
            linkOutput.Left(output.GetLength()) == output.GetPath() ? linkOutput.Mid(output.GetLength()) : linkOutput;
        // A stored output folder may say ".."; the result stays below the output folder.
        Filename confined = Filename("/" + relative).GetUnwindPath();
        confined.SetBackslash(false);
        // A link whose output folder is the web's output folder itself gives an empty Filename.
        return confined == "/" ? Filename() : confined;
    }
    // The message carries the lower-cased normalised folder, not the text as stored.
    RaiseMessage<TemplateProjectException>(IDS_TEMPLATE_FOLDER_NOT_FOUND, key);
}

// ---- Template files ----

void TemplateProjectsManager::GetTemplateFileNames(std::vector<CString>& names, const TemplateProject* const templateProject,
                                                   bool withoutExtension) const {
    // Cleared before the check, so a raise leaves names empty.
    names.clear();
    Required(templateProject);
    Filename pattern(templateProject->GetSettings().TemplatesFolder);
    pattern.SetBackslash(true);
    CFileFind finder;
    bool more = finder.FindFile(pattern + "*.*");
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots() || finder.IsDirectory()) continue;
        // Frame parts of a frameset are no page templates of their own. Only the file's
        // name counts: a project folder named "x.frame.y" must not hide every template.
        if (finder.GetFileName().Find(".frame.") >= 0) continue;
        names.push_back(withoutExtension ? finder.GetFileTitle() : finder.GetFileName());
    }
    // Name order, as the original platform's file system lists a folder.
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) {
        // Compares case-blind first and breaks ties case-sensitively, so the order is strict and
        // repeatable: "Home", then "home", then "News".
        const int folded = a.CompareNoCase(b);
        return folded != 0 ? folded < 0 : a < b;
    });
}

// With no registered projects the result stays empty; the first project's list seeds it.
void TemplateProjectsManager::GetIntersectTemplatesFileNames(std::vector<CString>& names) {
    names.clear();
    bool first = true;
    for (const TemplateProjectPtr& project : m_templates) {
        if (first) {
            GetTemplateFileNames(names, project.get(), true);
            first = false;
            continue;
        }
        std::vector<CString> other;
        GetTemplateFileNames(other, project.get(), true);
        KeepCommon(names, other);
    }
}

// ---- Item templates ----

void TemplateProjectsManager::GetItemTemplates(const CString& articleStyleName, ItemTemplateList& list,
                                               TemplateProject* const templateProject) {
    list.clear();
    Required(templateProject);
    // Each row is loaded into a new ItemTemplate made for the given project, in the query's name
    // order.
    Kavo::Data::DataRecordset rows = templateProject->GetSettings().get_Connection().Execute(
        Sql::Format("SELECT * FROM ItemTemplate WHERE ArticleStyle='%s' ORDER BY [Name]", articleStyleName));
    for (; !rows.Eof(); rows.MoveNext()) {
        auto itemTemplate = boost::make_shared<ItemTemplate>(templateProject);
        itemTemplate->Load(rows);
        list.push_back(itemTemplate);
    }
}

void TemplateProjectsManager::GetItemTemplatesNames(const CString& articleStyleName, std::vector<CString>& names,
                                                    TemplateProject* const templateProject) {
    names.clear();
    Required(templateProject);
    Kavo::Data::DataRecordset rows = templateProject->GetSettings().get_Connection().Execute(
        Sql::Format("SELECT [Name] FROM ItemTemplate WHERE ArticleStyle='%s' ORDER BY [Name]", articleStyleName));
    // Only the Name column is read, so no ItemTemplate objects are built.
    for (; !rows.Eof(); rows.MoveNext()) names.push_back(rows.GetText("Name"));
}

// The same seed-and-filter scheme as GetIntersectTemplatesFileNames, applied to item template
// names.
void TemplateProjectsManager::GetIntersectItemTemplatesNames(const CString& articleStyleName, std::vector<CString>& names) {
    names.clear();
    bool first = true;
    for (const TemplateProjectPtr& project : m_templates) {
        if (first) {
            GetItemTemplatesNames(articleStyleName, names, project.get());
            first = false;
            continue;
        }
        std::vector<CString> other;
        GetItemTemplatesNames(articleStyleName, other, project.get());
        KeepCommon(names, other);
    }
}

void TemplateProjectsManager::GetItemTemplates(Common::Webbing::WebArticle* const article, ItemTemplateList& list,
                                               TemplateProject* const templateProject) {
    GetItemTemplates(StyleNameOf(article), list, templateProject);
}

void TemplateProjectsManager::GetItemTemplates(Common::Webbing::WebArticleStyle* const style, ItemTemplateList& list,
                                               TemplateProject* const templateProject) {
    GetItemTemplates(StyleNameOf(style), list, templateProject);
}

void TemplateProjectsManager::GetItemTemplatesNames(Common::Webbing::WebArticle* const article,
                                                    std::vector<CString>& names, TemplateProject* const templateProject) {
    GetItemTemplatesNames(StyleNameOf(article), names, templateProject);
}

void TemplateProjectsManager::GetItemTemplatesNames(Common::Webbing::WebArticleStyle* const style,
                                                    std::vector<CString>& names, TemplateProject* const templateProject) {
    GetItemTemplatesNames(StyleNameOf(style), names, templateProject);
}

void TemplateProjectsManager::GetIntersectItemTemplatesNames(Common::Webbing::WebArticle* const article,
                                                             std::vector<CString>& names) {
    GetIntersectItemTemplatesNames(StyleNameOf(article), names);
}

// ---- Cache ----

void TemplateProjectsManager::SetCacheActive(bool active) {
    // The flag is stored even when caching is not allowed; IsCacheActive still gives false then.
    m_cacheActive = active;
    for (const TemplateProjectPtr& project : m_templates) project->SetCacheActive(active);
}

bool TemplateProjectsManager::IsCacheActive() const { return m_cachingAllowed && m_cacheActive; }

void TemplateProjectsManager::ClearCache() {
    // The projects' caches are cleared first, then the registry's own maps. The projects
    // themselves stay registered.
    for (const TemplateProjectPtr& project : m_templates) project->ClearCache();
    m_cacheByFolder.clear();
    m_cacheByID.clear();
    m_cachePageTemplateFiles.clear();
    m_cachePageTemplateFilesByParent.clear();
}

} // namespace Common::Template

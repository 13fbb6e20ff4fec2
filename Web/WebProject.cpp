/*
 * Holds one web project's life cycle, its caching switch and the host's per-object name/value
 * pairs. Init fills the manager members through the virtual Create hooks. Load closes any open
 * project, reads the settings from the database's folder, asks and then tells the sinks, and on
 * any failure hands over to AbandonLoad. Close asks the sinks, resets the settings and the
 * template registry, clears the caches and then tells the sinks. Load, Close and AbandonLoad share
 * the three state flags, and Close's early return depends on them. The backpack methods run SQL on
 * the settings' connection.
 */
#include "Web/WebProject.h"

#include "Common/MessageRaising.h"
#include "Common/NotifySinks.h"
#include "Common/WebEntityBase.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/SqlQuote.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebSettingsTemplateLink.h"
#include "Web/WebStatisticsProject.h"

#include "Web/WebPageManager.h"
#include "Web/WebDependencyManager.h"
#include "Web/WebAssetManager.h"
#include "Web/WebAttributeManager.h"
#include "Web/WebPageItemManager.h"
#include "Web/WebStyleManager.h"
#include "Web/WebUserManager.h"

#include <algorithm>

namespace Common::Webbing {
namespace {

using namespace KtCommonWebTemplate::Resources;

using Kavo::Data::DataRecordset;
namespace Sql = Kavo::Data::Sql;

// Deleting needs the complete class: only managers that are built are deleted here.
template <typename Manager> void DeleteManager(Manager*& manager) {
    delete manager;
    manager = nullptr;
}

// The new manager is built before the old one is deleted, so a constructor that throws leaves the
// member holding the previous manager rather than a deleted one.
template <typename Manager> void ReplaceManager(Manager*& manager, WebProject* web) {
    Manager* const created = new Manager(web);
    delete manager;
    manager = created;
}

// Yields RefID values in row order, with no de-duplication, so an object matching through several
// rows appears several times. An empty result gives an empty list.
std::list<long> ReadRefIDs(Kavo::Data::DataConnection& connection, const CString& sql) {
    std::list<long> ids;
    for (DataRecordset rows = connection.Execute(sql); !rows.Eof(); rows.MoveNext())
        ids.push_back(Kavo::Convert::ToLong(rows["RefID"]));
    return ids;
}

// The default the three project date getters return when no parameter is stored.
const COleDateTime ZeroDate(0.0);

} // namespace

// sinks keep notification order. cachingAllowed is fixed once, when the project is constructed.
// primaryTemplate holds GetPrimaryTemplate's result only while the cache is active.
struct WebProject::Private {
    std::list<IWebProjectNotifySink*> sinks;
    bool cacheActive = false;
    const bool cachingAllowed = IsInternalCachingAllowed();
    boost::shared_ptr<Common::Template::TemplateProject> primaryTemplate;
};

// Settings learn their owner before any sink is registered, and a null sink is dropped by AddSink.
WebProject::WebProject(IWebProjectNotifySink* const sink, Common::Template::TemplateProjectsManager* const templates)
    : TemplateProjectsManager(templates), m_private(std::make_unique<Private>()) {
    Settings.SetOwnerWeb(this);
    AddSink(sink);
}

WebProject::~WebProject() {
    DeleteManager(PageManager);
    DeleteManager(DependencyManager);
    DeleteManager(PageItemManager);
    DeleteManager(AttributeManager);
    DeleteManager(AssetManager);
    DeleteManager(StyleManager);
    DeleteManager(UserManager);
}

void WebProject::Init() {
    CreatePageManager();
    CreateDependencyManager();
    CreatePageItemManager();
    CreateAttributeManager();
    CreateAssetManager();
    CreateStyleManager();
    CreateUserManager();
    CreateLockManager();
    CreateWorkflowManager();
}

void WebProject::CreatePageManager() {
    ReplaceManager(PageManager, this);
}

void WebProject::CreateDependencyManager() {}

void WebProject::CreatePageItemManager() {
    ReplaceManager(PageItemManager, this);
}

void WebProject::CreateAttributeManager() {
    ReplaceManager(AttributeManager, this);
}

void WebProject::CreateAssetManager() {
    ReplaceManager(AssetManager, this);
}

void WebProject::CreateStyleManager() {
    ReplaceManager(StyleManager, this);
}

void WebProject::CreateUserManager() {
    ReplaceManager(UserManager, this);
}

void WebProject::CreateLockManager() {}
void WebProject::CreateWorkflowManager() {}
void WebProject::DoLogin() {}

// Close runs outside the try, so a sink refusing to close the previous project throws straight out
// and AbandonLoad is not run. A null folder counts as an empty path. A path naming an existing
// file is cut to that file's drive and directory.
void WebProject::Load(const char* folder) {
    Close();
    // Objects of a project closed without Close (or by a refused one) must not be handed
    // out as rows of this one.
    ClearCache();
    const CString given(folder ? folder : "");
    Kavo::IO::Filename path(given);
    if (path.FileExists()) path = path.GetDriveAndDir();
    // Thrown before the try: nothing of the new project has been read yet, so nothing needs
    // abandoning.
    if (!WebManagerBase::IsValidWebPath(path.GetPath(), nullptr))
        RaiseMessage<Kavo::ApplicationException>(IDS_WEBPROJECT_INVALID_PATH, given);
    try {
        // The project folder is the database's folder, so a database in "Web" makes
        // that subfolder the project folder.
        const Kavo::IO::Filename database(WebManagerBase::MakeValidWebDatabasePath(path.GetPath()));
        // The folder is taken without a trailing backslash, because that form is what
        // Settings.Load receives.
        const Kavo::IO::Filename projectFolder = database.GetDriveAndDir(Kavo::IO::Filename::WithoutBackslash);
        Settings.Load(projectFolder.GetString(), false);
        // A refusal is raised inside the try, so AbandonLoad drops the settings that were just
        // read.
        if (!OnWebProjectLoading()) RaiseMessage<Kavo::ApplicationException>(IDS_WEBPROJECT_LOADING_CANCELED);
        DoLogin();
        // The flags are set before the sinks are told, so a sink sees IsLoaded true during
        // OnWebProjectLoaded.
        m_isLoaded = true;
        m_isClosed = false;
        OnWebProjectLoaded();
        // This runs after the sinks were told of loading. If it throws, AbandonLoad's Close runs
        // in full, because m_isLoaded is already true, and the sinks are asked about closing and
        // told of it.
        Settings.UpdateTemplateLinks();
    } catch (...) {
        AbandonLoad();
        throw;
    }
}

// When Close itself threw, it had already cleared the cache and set the flags but kept the
// settings and templates, so those two are dropped here. Every exception is swallowed so that the
// original one from Load is rethrown.
void WebProject::AbandonLoad() noexcept {
    bool closed = true;
    try {
        Close();
    } catch (...) {
        closed = false; // a sink refused, or closing failed: the settings were kept
    }
    // Close returns at once for a project not yet marked loaded (a failure before or a
    // refusal of loading); the settings read so far must not stay open either way.
    try {
        if (!closed || Settings.get_IsLoaded()) Settings.Reset();
        if (!closed && TemplateProjectsManager) TemplateProjectsManager->RemoveAllTemplates();
        ClearCache();
    } catch (...) {
    }
    // The flags end as closed whatever happened above.
    m_isClosing = false;
    m_isLoaded = false;
    m_isClosed = true;
}

void WebProject::Store() { Settings.Store(); }

// m_isClosing is true while the sinks are asked, so a sink can check IsClosing. On a throw the
// project counts as closed and the cache is cleared, but OnWebProjectClosed is not called.
void WebProject::Close() {
    if (!m_isLoaded && m_isClosed) return;
    m_isClosing = true;
    try {
        if (!OnWebProjectClosing()) RaiseMessage<Kavo::ApplicationException>(IDS_WEBPROJECT_CLOSING_CANCELED);
        Settings.Reset();
        if (TemplateProjectsManager) TemplateProjectsManager->RemoveAllTemplates();
    } catch (...) {
        ClearCache();
        m_isClosing = false;
        m_isLoaded = false;
        m_isClosed = true;
        throw;
    }
    // The cached objects belong to the project just closed: stored through a later
    // project they would write their rows into its database.
    ClearCache();
    m_isClosing = false;
    m_isLoaded = false;
    m_isClosed = true;
    // Called last, after the flags, so the sinks see the project closed.
    OnWebProjectClosed();
}

boost::shared_ptr<WebStatisticsProject> WebProject::GetStatistics() {
    return boost::shared_ptr<WebStatisticsProject>(new WebStatisticsProject(this));
}

Kavo::IO::Filename WebProject::CompletePathes(const char* path, WebPage* const) const {
    return Kavo::IO::Filename(path ? path : "");
}

Kavo::IO::Filename WebProject::CompletePathes(const char* path) const { return Kavo::IO::Filename(path ? path : ""); }

// Only a non-empty result is cached. With no primary link the links are walked again on every
// call. The first link marked primary wins, and nothing is stored while the cache is inactive.
boost::shared_ptr<Common::Template::TemplateProject> WebProject::GetPrimaryTemplate() {
    if (IsCacheActive() && m_private->primaryTemplate) return m_private->primaryTemplate;
    for (const auto& link : Settings.get_TemplateLinks()) {
        if (!link->get_Primary()) continue;
        boost::shared_ptr<Common::Template::TemplateProject> primary = link->get_Template();
        if (IsCacheActive()) m_private->primaryTemplate = primary;
        return primary;
    }
    return {};
}

// Removing before appending keeps each sink once and moves a re-added one to the end. For example,
// sinks A,B followed by AddSink(A) gives B,A.
void WebProject::AddSink(IWebProjectNotifySink* const sink) {
    if (!sink) return;
    m_private->sinks.remove(sink);
    m_private->sinks.push_back(sink);
}

// Erases the first match only, which is enough because AddSink keeps at most one copy of each
// sink.
void WebProject::RemoveSink(IWebProjectNotifySink* const sink) {
    auto& sinks = m_private->sinks;
    const auto found = std::find(sinks.begin(), sinks.end(), sink);
    if (found != sinks.end()) sinks.erase(found);
}

// The sinks are walked over a copy, so a sink may add or remove sinks while notified.
bool WebProject::OnWebProjectLoading() const {
    const auto sinks = m_private->sinks;
    for (IWebProjectNotifySink* sink : sinks)
        if (!sink->OnWebProjectLoading(const_cast<WebProject*>(this))) return false;
    return true;
}

void WebProject::OnWebProjectLoaded() {
    const auto sinks = m_private->sinks;
    for (IWebProjectNotifySink* sink : sinks) sink->OnWebProjectLoaded(this);
}

bool WebProject::OnWebProjectClosing() const {
    const auto sinks = m_private->sinks;
    for (IWebProjectNotifySink* sink : sinks)
        if (!sink->OnWebProjectClosing(const_cast<WebProject*>(this))) return false;
    return true;
}

void WebProject::OnWebProjectClosed() {
    const auto sinks = m_private->sinks;
    for (IWebProjectNotifySink* sink : sinks) sink->OnWebProjectClosed(this);
}

COleDateTime WebProject::get_ModifyDate() const { return Settings.GetDynParamDateTime("ModifyDate", ZeroDate); }
void WebProject::put_ModifyDate(const COleDateTime& date) { Settings.SetDynParamDateTime("ModifyDate", date); }
COleDateTime WebProject::get_BuildDate() const { return Settings.GetDynParamDateTime("BuildDate", ZeroDate); }
void WebProject::put_BuildDate(const COleDateTime& date) { Settings.SetDynParamDateTime("BuildDate", date); }
COleDateTime WebProject::get_PublishDate() const { return Settings.GetDynParamDateTime("PublishDate", ZeroDate); }
void WebProject::put_PublishDate(const COleDateTime& date) { Settings.SetDynParamDateTime("PublishDate", date); }

// Also drops the cached primary template, so the next GetPrimaryTemplate reads the links again.
void WebProject::ClearCache() {
    m_private->primaryTemplate.reset();
    if (PageManager) PageManager->ClearCache();
    if (PageItemManager) PageItemManager->ClearCache();
    if (AttributeManager) AttributeManager->ClearCache();
    if (AssetManager) AssetManager->ClearCache();
}

// The switch is stored even when caching is not allowed; IsCacheActive combines the two.
void WebProject::SetCacheActive(bool active) {
    m_private->cacheActive = active;
    if (PageManager) PageManager->SetCacheActive(active);
    if (PageItemManager) PageItemManager->SetCacheActive(active);
    if (AttributeManager) AttributeManager->SetCacheActive(active);
    if (AssetManager) AssetManager->SetCacheActive(active);
}

// With cachingAllowed false this is false whatever SetCacheActive was given.
bool WebProject::IsCacheActive() const { return m_private->cachingAllowed && m_private->cacheActive; }

// Names and values are quoted by Sql::Format, so any text is safe in them.

void WebProject::DeleteBackpackInfos(long refID, BackpackInfoTypeEnum type) {
    // Removes every pair of that object, whatever the names.
    Settings.get_Connection().Execute(
        Sql::Format("DELETE FROM [BackpackInfo] WHERE [RefID]=%d AND [RefType]=%d", refID, type));
}

void WebProject::DeleteBackpackInfo(long refID, BackpackInfoTypeEnum type, const CString& name) {
    Settings.get_Connection().Execute(Sql::Format(
        "DELETE FROM [BackpackInfo] WHERE [RefID]=%d AND [RefType]=%d AND [Name]='%s'", refID, type, name));
}

// Updates the matching row, or adds one when none matches. All four columns are written so that a
// new row gets its key columns. The value is converted to text, so a stored number reads back as a
// text variant.
void WebProject::StoreBackpackInfoValue(long refID, BackpackInfoTypeEnum type, const CString& name,
                                        const _variant_t& value) {
    DataRecordset row;
    row.OpenForUpdate(Settings.get_Connection(),
                      Sql::Format("SELECT * FROM [BackpackInfo] WHERE [RefID]=%d AND [RefType]=%d AND [Name]='%s'",
                                  refID, type, name));
    if (row.Eof()) row.AddNew();
    row["RefID"] = refID;
    row["RefType"] = static_cast<int>(type);
    row["Name"] = name;
    row["Value"] = Kavo::Convert::ToString(value);
    row.Update();
}

void WebProject::StoreBackpackInfos(long refID, BackpackInfoTypeEnum type, BackpackInfoMap& values) {
    // An empty map returns before any transaction is begun.
    if (values.empty()) return;
    // One transaction: all pairs are stored or none.
    auto transaction = Settings.get_Connection().BeginTransaction();
    for (const auto& [name, value] : values) StoreBackpackInfoValue(refID, type, name, value);
    transaction.Commit();
}

// Only the first matching row is read.
_variant_t WebProject::ReadBackpackInfoValue(long refID, BackpackInfoTypeEnum type, const CString& name) const {
    DataRecordset rows = Settings.get_Connection().Execute(Sql::Format(
        "SELECT [Value] FROM [BackpackInfo] WHERE [RefID]=%d AND [RefType]=%d AND [Name]='%s'", refID, type, name));
    if (rows.Eof()) return _variant_t();
    return rows["Value"];
}

// A name that occurs in several rows keeps the value of the last row read.
WebProject::BackpackInfoMap WebProject::ReadBackpackInfos(long refID, BackpackInfoTypeEnum type) const {
    BackpackInfoMap values;
    for (DataRecordset rows = Settings.get_Connection().Execute(Sql::Format(
             "SELECT [Name], [Value] FROM [BackpackInfo] WHERE [RefID]=%d AND [RefType]=%d", refID, type));
         !rows.Eof(); rows.MoveNext())
        values[Kavo::Convert::ToString(rows["Name"])] = rows["Value"];
    return values;
}

std::map<long, WebProject::BackpackInfoMap> WebProject::ReadBackpackInfosInRange(long firstRefID, long lastRefID,
                                                                                 BackpackInfoTypeEnum type) const {
    std::map<long, BackpackInfoMap> values;
    // Columns are read by position 0, 1 and 2, so the SELECT list must keep the order RefID, Name,
    // Value. Both bounds are inclusive, and firstRefID > lastRefID gives an empty map.
    for (DataRecordset rows = Settings.get_Connection().Execute(
             Sql::Format("SELECT [RefID], [Name], [Value] FROM [BackpackInfo] WHERE [RefID]>=%d AND [RefID]<=%d AND "
                         "[RefType]=%d",
                         firstRefID, lastRefID, type));
         !rows.Eof(); rows.MoveNext())
        values[Kavo::Convert::ToLong(rows[0])][Kavo::Convert::ToString(rows[1])] = rows[2];
    return values;
}

// Adds or overwrites toRefID's pairs. Pairs of toRefID missing from fromRefID stay, and a source
// with no pairs changes nothing.
void WebProject::CopyBackpackInfos(BackpackInfoTypeEnum type, long toRefID, long fromRefID) {
    BackpackInfoMap values = ReadBackpackInfos(fromRefID, type);
    StoreBackpackInfos(toRefID, type, values);
}

std::list<long> WebProject::FindObjectsWithBackpackInfoWithKey(BackpackInfoTypeEnum type, const CString& name) const {
    return ReadRefIDs(Settings.get_Connection(),
                      Sql::Format("SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='%s' AND [RefType]=%d", name, type));
}

std::list<long> WebProject::FindObjectsWithBackpackInfoWithValue(BackpackInfoTypeEnum type, const CString& name,
                                                                 const CString& value) const {
    return ReadRefIDs(
        Settings.get_Connection(),
        Sql::Format("SELECT [RefID] FROM [BackpackInfo] WHERE [Name]='%s' AND [Value]='%s' AND [RefType]=%d", name,
                    value, type));
}

// Matches the value under any name, so one object appears once per matching name.
std::list<long> WebProject::FindObjectsWithBackpackInfoWithValue(BackpackInfoTypeEnum type,
                                                                 const CString& value) const {
    return ReadRefIDs(Settings.get_Connection(),
                      Sql::Format("SELECT [RefID] FROM [BackpackInfo] WHERE [Value]='%s' AND [RefType]=%d", value, type));
}

} // namespace Common::Webbing

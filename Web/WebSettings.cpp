/*
 * Holds the configuration of one open web project: its folders, general options, HTTP proxy,
 * publishing servers, template links and named attributes, together with the database connection
 * and temporary folders that belong to the project folder. Load(folder) resets everything, fixes
 * the base folder and the folders derived from it, opens the database, and parses the settings XML
 * that is kept as a dynamic parameter in the Settings table; Store serialises the same parts back
 * into that parameter. Dynamic parameters go through the lazily opened connection, so they need a
 * base folder first. Reset drops the connection, lists and private temporary folder; a failed Load
 * goes through it, while the destructor removes only the temporary folders.
 */
#include "Web/WebSettings.h"

#include "Common/MessageRaising.h"
#include "Framework/ComError.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/SettingsRecordset.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/ServerMigration.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/IO/IOException.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Web/IWebSettingsProvider.h"
#include "Web/WebProject.h"
#include "Web/WebPublishingServer.h"
#include "Web/WebSettingsTemplateLink.h"
#include "Web/WebUser.h"
#include "Web/WebUserManager.h"


#include <boost/make_shared.hpp>
#include <fmt/format.h>
#include <fmt/printf.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace Common::Webbing {
namespace {

using namespace KtCommonWebTemplate::Resources;

using Kavo::IO::Filename;
using Kavo::Security::Cryptography::Simple;

// Unlike ReadText it does not test HasAttribute first.
CString AttributeText(const IXMLDOMNodePtr& node, const char* name) { return node.GetAttributeText(name); }

// Returns whether the attribute was present, so callers can tell an absent attribute from an empty
// one; e.g. LogfileFolder is replaced only when the attribute exists.
bool ReadText(const IXMLDOMNodePtr& node, const char* name, CString& field) {
    if (!node.HasAttribute(name)) return false;
    field = node.GetAttributeText(name);
    return true;
}

bool ReadBool(const IXMLDOMNodePtr& node, const char* name, bool& field) {
    if (!node.HasAttribute(name)) return false;
    field = Kavo::Convert::ToBoolean(_variant_t(node.GetAttributeText(name)));
    return true;
}

bool ReadInt(const IXMLDOMNodePtr& node, const char* name, std::int32_t& field) {
    if (!node.HasAttribute(name)) return false;
    field = Kavo::Convert::ToInt(_variant_t(node.GetAttributeText(name)));
    return true;
}

// Takes its argument by value, so the caller's text stays untrimmed.
CString Trimmed(CString text) {
    text.Trim();
    return text;
}

// The parent folder as compared by TryGetProjectRoot: trailing separator, lower case.
CString ComparableParent(const Filename& folder) {
    // Two folders in the same parent give the same text however their case is spelled and whether
    // or not a separator ended the path.
    Filename parent = folder.GetParentPath();
    parent.SetBackslash(true);
    CString text = parent.GetPath();
    text.MakeLower();
    return text;
}

// The whole text must be one number (surrounding blanks allowed), so that a damaged
// value is not half read.
bool ParseOleDateNumber(CString text, double& value) {
    text.Trim();
    std::string_view digits = text.view();
    // std::from_chars rejects a leading plus sign, so it is dropped here; a leading minus stays
    // and is parsed, which dates before 1899-12-30 need.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // E.g. 45000.500000 parses to 45000.5, 45000.5x fails because end stops before the x, and inf
    // or nan fail the isfinite test.
    return error == std::errc() && end == digits.data() + digits.size() && std::isfinite(value);
}

// Six decimals keep an OLE date to about a tenth of a second, and dates are whole
// seconds, so a date read back is rounded to the nearest second to equal the one
// stored. Before 1899-12-30 the fraction counts forward from the day, so rounding works
// on the date made linear.
double RoundToSecond(double date) {
    const double whole = std::trunc(date);
    // E.g. -1.25 has whole -1 and becomes linear -1 + (-1 - -1.25) = -0.75, a value that grows
    // steadily with time, so rounding to whole seconds cannot jump across the day boundary.
    const double linear = date >= 0.0 ? date : whole + (whole - date);
    const double rounded = std::round(linear * 86400.0) / 86400.0;
    // Negative results are turned back into the OLE form: -0.75 gives day -1 and fraction 0.25, so
    // -1.25 again, while a whole day such as -2.0 has fraction 0 and stays -2.0.
    if (rounded >= 0.0) return rounded;
    const double day = std::floor(rounded);
    const double fraction = rounded - day;
    return fraction == 0.0 ? day : day - fraction;
}

} // namespace

// Starts with no owner web; SetOwnerWeb attaches one later.
WebSettings::WebSettings() : WebEntityBase(nullptr) {}

// A project dropped without closing leaves no temporary folder behind either.
WebSettings::~WebSettings() { RemovePrivateTempFolder(); }

// Links and servers created before this call would otherwise keep the previous owner, so each one
// is updated.
void WebSettings::SetOwnerWeb(WebProject* const web) {
    m_ownerWeb = web;
    for (const auto& link : m_templateLinks) link->SetOwnerWeb(web);
    for (const auto& server : m_publishingServers) server->SetOwnerWeb(web);
}

void WebSettings::Load(const char* folder, bool useHeldXml) {
    // Remembered before Reset clears it, so Load with a null or empty folder reloads the project
    // that was open.
    const Filename remembered = m_baseFolder;
    Reset();
    Filename base = (folder && *folder) ? Filename(folder) : remembered;
    // The settings are already reset at this point; the message names folder as passed, or an
    // empty text for null.
    if (base.IsEmpty() || !WebManagerBase::IsValidWebPath(base.GetPath(), nullptr))
        RaiseMessage<Kavo::ApplicationException>(IDS_WEBPROJECT_INVALID_PATH, CString(folder ? folder : ""));
    try {
        // Kept absolute, so that a later change of the current folder cannot move the
        // project (or the temporary folder that closing deletes).
        if (!base.IsAbsolute()) base = base.GetAbsolutePath(Filename(std::filesystem::current_path().string().c_str()));
        base.SetBackslash(false);
        m_baseFolder = base;
        m_title = CalculateWebTitle(m_baseFolder);
        // Derives the media and temporary folders; get_Connection below uses m_baseFolder to find
        // the database.
        SetFolderPaths(m_baseFolder);
        // The database is checked before anything is made in the project folder; a
        // read-only project is read as it is.
        const bool readOnly = get_Connection().IsReadOnly();
        if (!readOnly) CreateMissingFolders();
        // Set before the XML is read because Load(node) moves the bad-URL pair only when
        // m_isLoaded is true.
        m_isLoaded = true;

        CString xml;
        // Reset does not clear m_settingsXml, so a held text survives to here; otherwise the text
        // comes from the dynamic parameter.
        if (useHeldXml && !m_settingsXml.IsEmpty()) xml = m_settingsXml;
        else xml = Kavo::Convert::ToString(GetDynParam(SettingsXmlParamName, _variant_t()));
        // A blank text, as in a new project, skips parsing, and a document without a settings
        // element is skipped too, leaving the reset defaults.
        if (!Trimmed(xml).IsEmpty()) {
            const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
            const IXMLDOMNodePtr settings = document.SelectSingleNode("settings");
            if (settings) Load(settings);
        }
        // Without a document (a new project) the output goes to the project folder, as
        // it does for a document that names no output folder.
        if (m_outputBaseFolder.IsEmpty()) m_outputBaseFolder = m_baseFolder;
        m_isLoaded = true;
        // UpdateTemplateLinks acts only once m_isEmpty is false.
        m_isEmpty = false;
    } catch (...) {
        // Nothing half-loaded stays: no open connection, no temporary folder.
        Reset();
        // The original exception is rethrown after the reset.
        throw;
    }
}

void WebSettings::Load(IXMLDOMNodePtr node) {
    // Reads into the current fields; Load(folder) calls it after Reset, so absent attributes keep
    // their defaults.
    const IXMLDOMNodePtr general = node.SelectSingleNode("general");
    CString outputFolder;
    if (general) {
        ReadText(general, "StartpageFilename", m_startpageFilename);
        ReadText(general, "OutputBaseFolder", outputFolder);
        ReadText(general, "WwwAddress", m_wwwAddress);
        ReadText(general, "LocalPreviewCmdline", m_localPreviewCmdline);
        CString logfileFolder;
        if (ReadText(general, "LogfileFolder", logfileFolder)) m_logfileFolder = logfileFolder;
        bool workflow = true;
        // Goes through put_WorkflowEnabled, so with a provider set the value reaches the provider
        // rather than m_workflowEnabled.
        if (ReadBool(general, "WorkflowEnabled", workflow)) put_WorkflowEnabled(workflow);
        ReadBool(general, "UserManagementDisabled", m_userManagementDisabled);
        ReadBool(general, "UseRenderCache", m_useRenderCache);
        ReadText(general, "AutoLogonUserName", m_autoLogonUserName);
        ReadBool(general, "UseHttpProxy", m_useHttpProxy);
        ReadText(general, "HttpProxyName", m_httpProxy.ProxyName);
        ReadInt(general, "HttpProxyPort", m_httpProxy.ProxyPort);
        std::int32_t proxyType = m_httpProxy.ProxyType;
        // Read into a local int because the field is an enum; the stored number is then cast to
        // the enum as it is.
        if (ReadInt(general, "HttpProxyType", proxyType))
            m_httpProxy.ProxyType = static_cast<Kavo::Net::HttpProxy::ProxyTypeEnum>(proxyType);
        ReadText(general, "HttpProxyUsername", m_httpProxy.ProxyUsername);
        CString password;
        // Decrypted only when non-empty, matching Store, which writes an empty password as an
        // empty attribute instead of encrypting it.
        if (ReadText(general, "HttpProxyPassword", password))
            m_httpProxy.ProxyPassword =
                password.IsEmpty() ? CString() : Simple::DecryptString(password, Simple::DefaultPassPhrase());
        ReadText(general, "KT99LayoutName", m_kt99LayoutName);
        ReadText(general, "KT99DesignName", m_kt99DesignName);
    }
    // Runs even without a general element; a relative folder, as Store writes it, becomes absolute
    // again under m_baseFolder.
    m_outputBaseFolder = Filename(outputFolder).GetAbsolutePath(m_baseFolder);
    m_outputBaseFolder.SetBackslash(false);

    // Older documents kept the bad-URL pair in "general"; it moves to the dynamic
    // parameters once, unless those already hold an address.
    if (m_isLoaded && general) {
        const CString address = Trimmed(AttributeText(general, "BadUrlAddress"));
        const CString target = Trimmed(AttributeText(general, "BadUrlTarget"));
        const CString storedAddress = Trimmed(Kavo::Convert::ToString(GetDynParam("BadUrlAddress", _variant_t(""))));
        // A read-only project keeps the pair where it is.
        if (!address.IsEmpty() && storedAddress.IsEmpty() && !get_Connection().IsReadOnly()) {
            // Both parameters go in one transaction, so the address is not moved without its
            // target.
            Kavo::Data::DataTransactionGuard moving = get_Connection().BeginTransaction();
            SetDynParam("BadUrlAddress", _variant_t(address));
            SetDynParam("BadUrlTarget", _variant_t(target));
            moving.Commit();
        }
    }

    // Servers and links are created with this object as their settings and appended, so calling
    // this a second time without Reset lists them twice.
    for (const IXMLDOMNodePtr& serverNode : node.SelectNodes("publishservers/server")) {
        auto server = boost::make_shared<WebPublishingServer>(this);
        server->Load(serverNode);
        m_publishingServers.push_back(server);
    }
    for (const IXMLDOMNodePtr& linkNode : node.SelectNodes("templatelinks/link")) {
        auto link = boost::make_shared<WebSettingsTemplateLink>(this);
        link->Load(linkNode);
        m_templateLinks.push_back(link);
    }
    // A repeated name keeps the last value; every value is kept as a text variant.
    for (const IXMLDOMNodePtr& attribute : node.SelectNodes("attributes/attribute"))
        m_attributes[attribute.GetAttributeText("name")] = _variant_t(attribute.GetText());
}

void WebSettings::Store(IXMLDOMElementPtr element, IXMLDOMDocumentPtr document) {
    CString outputFolder;
    // Stored relative to the base folder when there is one, so the output folder moves with the
    // project; without a base folder the full path is written.
    if (!m_outputBaseFolder.IsEmpty())
        outputFolder = m_baseFolder.IsEmpty() ? m_outputBaseFolder.GetPath()
                                              : m_outputBaseFolder.GetRelativePath(m_baseFolder).GetPath();
    // Encrypted only when non-empty; Load skips decryption for an empty attribute, so the two
    // sides match.
    const CString password = m_httpProxy.ProxyPassword.IsEmpty()
                                 ? CString()
                                 : Simple::EncryptString(m_httpProxy.ProxyPassword, Simple::DefaultPassPhrase());

    // The general, publishservers, templatelinks and attributes children are appended in this
    // order, and each list element is written even when it has no entries.
    const IXMLDOMElementPtr general = document.CreateElement("general");
    general.SetAttribute("StartpageFilename", m_startpageFilename);
    general.SetAttribute("OutputBaseFolder", outputFolder);
    general.SetAttribute("WwwAddress", m_wwwAddress);
    general.SetAttribute("LocalPreviewCmdline", m_localPreviewCmdline);
    general.SetAttribute("LogfileFolder", m_logfileFolder.GetPath());
    general.SetAttribute("WorkflowEnabled", get_WorkflowEnabled());
    general.SetAttribute("UserManagementDisabled", m_userManagementDisabled);
    general.SetAttribute("UseRenderCache", m_useRenderCache);
    general.SetAttribute("AutoLogonUserName", m_autoLogonUserName);
    general.SetAttribute("UseHttpProxy", m_useHttpProxy);
    general.SetAttribute("HttpProxyName", m_httpProxy.ProxyName);
    general.SetAttribute("HttpProxyPort", m_httpProxy.ProxyPort);
    general.SetAttribute("HttpProxyType", static_cast<std::int32_t>(m_httpProxy.ProxyType));
    general.SetAttribute("HttpProxyUsername", m_httpProxy.ProxyUsername);
    general.SetAttribute("HttpProxyPassword", password);
    general.SetAttribute("KT99LayoutName", m_kt99LayoutName);
    general.SetAttribute("KT99DesignName", m_kt99DesignName);
    element.AppendChild(general);

    // The pair lives in the dynamic parameters; the copy in the document is for older
    // readers. Without a loaded project there is no database to read it from.
    if (m_isLoaded) {
        const CString address = Trimmed(Kavo::Convert::ToString(GetDynParam("BadUrlAddress", _variant_t(""))));
        const CString target = Trimmed(Kavo::Convert::ToString(GetDynParam("BadUrlTarget", _variant_t(""))));
        // Written only with a non-empty address, so a later Load finds no pair to move unless one
        // exists.
        if (!address.IsEmpty()) {
            general.SetAttribute("BadUrlAddress", address);
            general.SetAttribute("BadUrlTarget", target);
        }
    }

    const IXMLDOMElementPtr servers = document.CreateElement("publishservers");
    for (const auto& server : m_publishingServers) {
        const IXMLDOMElementPtr serverElement = document.CreateElement("server");
        server->Store(serverElement);
        servers.AppendChild(serverElement);
    }
    element.AppendChild(servers);

    const IXMLDOMElementPtr links = document.CreateElement("templatelinks");
    for (const auto& link : m_templateLinks) {
        const IXMLDOMElementPtr linkElement = document.CreateElement("link");
        link->Store(linkElement, document);
        links.AppendChild(linkElement);
    }
    element.AppendChild(links);

    const IXMLDOMElementPtr attributes = document.CreateElement("attributes");
    for (const auto& [name, value] : m_attributes) {
        const IXMLDOMElementPtr attribute = document.CreateElement("attribute");
        attribute.SetAttribute("name", name);
        attribute.PutText(Kavo::Convert::ToString(value));
        attributes.AppendChild(attribute);
    }
    element.AppendChild(attributes);
}

void WebSettings::Store() {
    // A fresh document is built on each call, and its whole text replaces the single settings
    // parameter in the database.
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("settings");
    const IXMLDOMElementPtr root = document.GetDocumentElement();
    Store(root, document);
    SetDynParam(SettingsXmlParamName, _variant_t(Kavo::Xml::XmlHelper::GetXmlText(document)));
}

// Returns the plain options to their defaults without touching folders, lists, the connection or
// the current user; Reset calls it first.
void WebSettings::ResetFields() {
    m_autoLogonUserName.Empty();
    m_startpageFilename.Empty();
    m_wwwAddress.Empty();
    m_localPreviewCmdline.Empty();
    m_logfileFolder = Filename();
    m_title.Empty();
    m_outputBaseFolder = Filename();
    m_kt99LayoutName.Empty();
    m_kt99DesignName.Empty();
    put_WorkflowEnabled(true);
    m_userManagementDisabled = false;
    m_useRenderCache = true;
    m_useHttpProxy = false;
    m_httpProxy = Kavo::Net::HttpProxy();
}

void WebSettings::Reset() {
    ResetFields();
    // The cached user belongs to the project being left.
    m_currentUser.reset();
    // Runs while m_tempFolder still names the shared folder, because RemovePrivateTempFolder needs
    // it to remove a Temp folder it made.
    RemovePrivateTempFolder();
    m_baseFolder = Filename();
    m_tempFolder = Filename();
    m_publishingServers.clear();
    m_templateLinks.clear();
    m_attributes.clear();
    m_isLoaded = false;
    m_isEmpty = true;
    // Dropped last; get_Connection makes and opens a new one for the next base folder.
    m_connection.reset();
}

CString WebSettings::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(WebEntityBase::Dump(indentLevel));
    text << "IsLoaded = " << m_isLoaded << "\n";
    text << "IsEmpty = " << m_isEmpty << "\n";
    text << "PublishingServers.size() = " << m_publishingServers.size() << "\n";
    text << "WorkflowEnabled = " << get_WorkflowEnabled() << "\n";
    text << "UserManagementDisabled = " << m_userManagementDisabled << "\n";
    text << "UseRenderCache = " << m_useRenderCache << "\n";
    text << "AutoLogonUserName = " << m_autoLogonUserName << "\n";
    text << "StartpageFilename = " << m_startpageFilename << "\n";
    text << "WwwAddress = " << m_wwwAddress << "\n";
    text << "LocalPreviewCmdline = " << m_localPreviewCmdline << "\n";
    text << "LogfileFolder = " << m_logfileFolder.GetPath() << "\n";
    text << "Title = " << m_title << "\n";
    text << "UseHttpProxy = " << m_useHttpProxy << "\n";
    text << "HttpProxy.ProxyType = " << m_httpProxy.ProxyType << "\n";
    text << "HttpProxy.ProxyName = " << m_httpProxy.ProxyName << "\n";
    text << "HttpProxy.ProxyPort = " << m_httpProxy.ProxyPort << "\n";
    text << "HttpProxy.ProxyUsername = " << m_httpProxy.ProxyUsername << "\n";
    text << "HttpProxy.ProxyPassword = " << m_httpProxy.GetMaskedPassword() << "\n";
    text << "UserName = " << m_userName << "\n";
    text << "KT99LayoutName = " << m_kt99LayoutName << "\n";
    text << "KT99DesignName = " << m_kt99DesignName << "\n";
    text << "Templates.size() = " << m_templateLinks.size() << "\n";
    text << "BaseFolder = " << m_baseFolder.GetPath() << "\n";
    text << "MediaFolder = " << m_mediaFolder.GetPath() << "\n";
    text << "MediaImagesFolder = " << m_mediaImagesFolder.GetPath() << "\n";
    text << "MediaFilesFolder = " << m_mediaFilesFolder.GetPath() << "\n";
    text << "OutputBaseFolder = " << m_outputBaseFolder.GetPath() << "\n";
    text << "TempFolder = " << m_tempFolder.GetPath() << "\n";
    text << "Attributes.size() = " << m_attributes.size() << "\n";
    return std::move(text).ToString();
}

// Unlike Load, this makes the folders without first asking whether the database is read-only.
void WebSettings::SetupFolders(const Filename& folder) {
    SetFolderPaths(folder);
    CreateMissingFolders();
}

void WebSettings::SetFolderPaths(const Filename& folder) {
    m_baseFolder = folder;
    m_baseFolder.SetBackslash(false);
    m_mediaFolder = m_baseFolder.Combine("media");
    m_mediaImagesFolder = m_mediaFolder.Combine("images");
    m_mediaFilesFolder = m_mediaFolder.Combine("files");
    // Temp sits beside the project folder, e.g. base /a/web gives /a/Temp, so projects with the
    // same parent share it; hence the private subfolder made below.
    m_tempFolder = m_baseFolder.Combine("../Temp").GetUnwindPath();
}

void WebSettings::CreateMissingFolders() {
    // Parents come before children in this list, so the media folder exists before its images and
    // files folders are made.
    for (const Filename* made : {&m_baseFolder, &m_mediaFolder, &m_mediaImagesFolder, &m_mediaFilesFolder})
        if (!made->DirectoryExists()) made->CreateDirectory(true);
}

const Filename& WebSettings::GetPrivateTempFolder() const {
    // A cached private folder is reused while it exists; if it has vanished, a new one is made.
    if (!m_privateTempFolder.IsEmpty() && m_privateTempFolder.DirectoryExists()) return m_privateTempFolder;
    if (m_tempFolder.IsEmpty())
        throw Kavo::IO::IOException("No web project is loaded, so there is no temporary folder.");
    std::error_code error;
    const std::filesystem::path temp(m_tempFolder.GetPath().str());
    // Only a "Temp" made here may be removed again, and only when it is empty then.
    if (std::filesystem::create_directory(temp, error)) m_madeTempFolder = true;
    if (error) throw Kavo::IO::IOException(error, "Cannot make the temporary folder '%s'", m_tempFolder.GetPath());
    // A name no other open project has: each removes only its own folder.
    std::string pattern = (temp / "web-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place and creates the folder with access for its owner only;
    // pattern then holds the real name.
    if (!::mkdtemp(pattern.data()))
        throw Kavo::IO::IOException(std::error_code(errno, std::generic_category()),
                                    "Cannot make a temporary folder in '%s'", m_tempFolder.GetPath());
    m_privateTempFolder = Filename(CString(pattern));
    return m_privateTempFolder;
}

// noexcept because the destructor calls it: deletion errors are caught, and
// std::filesystem::remove is given an error_code so that it does not throw.
void WebSettings::RemovePrivateTempFolder() noexcept {
    std::error_code error;
    if (!m_privateTempFolder.IsEmpty()) {
        try {
            m_privateTempFolder.DeleteDirectory(true);
        } catch (...) {
            // A folder that cannot be removed is left behind rather than failing the close.
        }
    }
    if (m_madeTempFolder && !m_tempFolder.IsEmpty())
        std::filesystem::remove(std::filesystem::path(m_tempFolder.GetPath().str()), error); // only when empty
    // Cleared even when deletion failed, so the next request makes a new private folder instead of
    // reusing one that is half removed.
    m_privateTempFolder = Filename();
    m_madeTempFolder = false;
}

// Created and opened on first use and reopened while closed; the database path comes from
// m_baseFolder at that moment, so the base folder must be set first.
Kavo::Data::DataConnection& WebSettings::get_Connection() const {
    if (!m_connection) m_connection = boost::make_shared<Kavo::Data::DataConnection>();
    if (!m_connection->IsOpen()) {
        const CString database = WebManagerBase::MakeValidWebDatabasePath(m_baseFolder.GetPath());
        if (database.IsEmpty()) RaiseMessage<Kavo::ApplicationException>(IDS_WEBPROJECT_INVALID_PATH, m_baseFolder.GetPath());
        try {
            m_connection->Open(Kavo::Data::WebDatabaseConnectionString(database),
                               Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
        } catch (const Kavo::Data::DatabaseException& e) {
            // The server's messages name it, not the file that sent the project there.
            if (!Kavo::Data::IsServerConnectionFile(database) || e.GetMessage().Find(database) >= 0) throw;
            // E.g. a failure for connection file F whose message lacks F is raised again with the
            // text (the server named in 'F') appended.
            throw Kavo::Data::DatabaseException(
                CString(fmt::format("{} (the server named in '{}')", e.GetMessage().view(), database.view())));
        }
    }
    return *m_connection;
}

_variant_t WebSettings::GetDynParam(const CString& name, const _variant_t& defaultValue) const {
    // Only the first row read is used; a missing row gives defaultValue.
    Kavo::Data::DataRecordset rows =
        get_Connection().Execute(Kavo::Data::Sql::Format("SELECT * FROM Settings WHERE [Name]='%s'", name));
    if (rows.Eof()) return defaultValue;
    return rows["Value"];
}

void WebSettings::SetDynParam(const CString& name, const _variant_t& value) {
    Kavo::Data::SettingsRecordset settings(get_Connection());
    settings.StoreValue(name, value);
}

COleDateTime WebSettings::GetDynParamDateTime(const CString& name, const COleDateTime& defaultDate) const {
    const _variant_t value = GetDynParam(name, _variant_t());
    // Null, empty and unreadable values all give defaultDate instead of raising; e.g. 45000.500000
    // gives noon of day 45000.
    if (value.IsEmptyOrNull()) return defaultDate;
    double number = 0.0;
    if (!ParseOleDateNumber(Kavo::Convert::ToString(value), number)) return defaultDate;
    return COleDateTime(RoundToSecond(number));
}

// E.g. 45000.5 is written as 45000.500000; the six decimals are why GetDynParamDateTime rounds to
// the second.
void WebSettings::SetDynParamDateTime(const CString& name, const COleDateTime& date) {
    // "%lf" in the C locale, the form older files hold.
    SetDynParam(name, _variant_t(CString(fmt::sprintf("%lf", date.GetOleDate()))));
}

// Volatile parameters live only in memory: Reset does not clear them and Store does not write
// them.
_variant_t WebSettings::GetVolatileParam(const CString& name, const _variant_t& defaultValue) const {
    const auto found = m_volatileParams.find(name);
    return found == m_volatileParams.end() ? defaultValue : found->second;
}

void WebSettings::SetVolatileParam(const CString& name, const _variant_t& value) { m_volatileParams[name] = value; }

// Never returns null: a blank server is added on first use and kept, so the next Store writes it.
boost::shared_ptr<WebPublishingServer> WebSettings::GetPrimaryPublishingServer() {
    if (m_publishingServers.empty()) m_publishingServers.push_back(boost::make_shared<WebPublishingServer>(this));
    return m_publishingServers.front();
}

// Returns the common parent only when the base, output and every template folder share the same
// parent, e.g. base P/web, output P/out and template P/t1 give P with a trailing separator; any
// difference returns the base folder itself.
Filename WebSettings::TryGetProjectRoot() const {
    const CString projectParent = ComparableParent(m_baseFolder);
    if (projectParent != ComparableParent(m_outputBaseFolder)) return m_baseFolder;
    for (const auto& link : m_templateLinks)
        if (ComparableParent(link->get_TemplateFolder()) != projectParent) return m_baseFolder;
    // The common folder as spelled on disk, not in its compared lower-case form.
    Filename root = m_baseFolder.GetParentPath();
    root.SetBackslash(true);
    return root;
}

// E.g. folder Shop/Web gives Shop, because a last part named web in any case is skipped, while
// Shop/site gives site.
CString WebSettings::CalculateWebTitle(const Filename& folder) {
    Filename titled(folder);
    titled.SetBackslash(false);
    CString last = titled.GetNameAndExt();
    if (last.MakeLower() == "web") titled = titled.GetParentPath();
    CString title = titled.GetNameAndExt();

    // Looked up without regard to case in the folder the title came from; a non-empty
    // alternativeTitle attribute replaces the folder name.
    const Filename tressel = Filename::FindChildNoCase(titled, "web.tressel");
    if (!tressel.IsEmpty() && tressel.FileExists()) {
        try {
            const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromFile(tressel.GetPath());
            const IXMLDOMNodePtr configuration = document.SelectSingleNode("/kavoTressel/configuration");
            if (configuration) {
                const CString alternative = configuration.GetAttributeText("alternativeTitle");
                if (!alternative.IsEmpty()) title = alternative;
            }
        } catch (const Kavo::Exception&) {
            // An unreadable title file leaves the folder's name.
        } catch (const _com_error&) {
        }
    }
    return title;
}

// The result holds the same link objects in their stored order, not copies of them.
WebSettings::TemplateLinkList WebSettings::get_ActiveTemplates() const {
    TemplateLinkList active;
    for (const auto& link : m_templateLinks)
        if (link->get_IsActive()) active.push_back(link);
    return active;
}

// The first link flagged primary wins; null when none is.
boost::shared_ptr<WebSettingsTemplateLink> WebSettings::GetPrimaryTemplateLink() const {
    for (const auto& link : m_templateLinks)
        if (link->get_Primary()) return link;
    return {};
}

boost::shared_ptr<WebSettingsTemplateLink> WebSettings::GetTemplateLinkBySymbolicName(const CString& name,
                                                                                      bool activeOnly) const {
    for (const auto& link : m_templateLinks) {
        if (activeOnly && !link->get_IsActive()) continue;
        if (link->get_SymbolicName() == name) return link;
    }
    return {};
}

// Compares pointers, not contents; only the first match is removed, and a link not in the list is
// ignored.
void WebSettings::RemoveTemplateLink(const boost::shared_ptr<WebSettingsTemplateLink>& link) {
    for (auto it = m_templateLinks.begin(); it != m_templateLinks.end(); ++it) {
        if (*it == link) {
            m_templateLinks.erase(it);
            return;
        }
    }
}

boost::shared_ptr<WebSettingsTemplateLink>
WebSettings::LookupTemplateLink(const boost::shared_ptr<Common::Template::TemplateProject>& project,
                                bool activeOnly) const {
    if (!project) return {};
    for (const auto& link : m_templateLinks) {
        if (activeOnly && !link->get_IsActive()) continue;
        try {
            if (link->get_Template() == project) return link;
        } catch (const Kavo::Exception&) {
            // Another link's broken folder must not hide the one asked for.
        }
    }
    return {};
}

boost::shared_ptr<WebSettingsTemplateLink>
WebSettings::LookupTemplateLink(const Common::Template::TemplateProject* const project, bool activeOnly) const {
    // This overload matches by template ID, not by the project object as the shared-pointer
    // overload does.
    if (!project) return {};
    return GetTemplateLinkByTemplateID(project->get_ID(), activeOnly);
}

boost::shared_ptr<WebSettingsTemplateLink> WebSettings::GetTemplateLinkByTemplateID(long id, bool activeOnly) const {
    for (const auto& link : m_templateLinks) {
        if (activeOnly && !link->get_IsActive()) continue;
        try {
            if (link->get_TemplateID() == id) return link;
        } catch (const Kavo::Exception&) {
            // A link without a stored id whose folder cannot be opened matches nothing.
        }
    }
    return {};
}

void WebSettings::RemoveTemplateLink(const boost::shared_ptr<Common::Template::TemplateProject>& project) {
    const boost::shared_ptr<WebSettingsTemplateLink> link = LookupTemplateLink(project, false);
    if (link) RemoveTemplateLink(link);
}

void WebSettings::UpdateTemplateLinks() {
    // Before a successful Load there is no project database for Store to write to.
    if (!m_isLoaded || m_isEmpty) return;
    bool changed = false;
    for (const auto& link : m_templateLinks) {
        const long before = link->GetKnownTemplateID();
        link->UpdateTemplateLinks();
        // Each link's known ID is compared before and after its own update to learn whether the
        // document must be written again.
        changed = changed || link->GetKnownTemplateID() != before;
    }
    // Opening a project writes only when an ID really changed, and never to a read-only
    // one (the links then hold their IDs in memory).
    if (changed && !get_Connection().IsReadOnly()) Store();
}

const boost::shared_ptr<WebUser>& WebSettings::get_CurrentUser() const {
    // Without an open project there is no table to ask; nothing is cached then.
    if (!m_currentUser && m_isLoaded && m_ownerWeb && m_ownerWeb->UserManager)
        m_currentUser = m_ownerWeb->UserManager->GetUserByName(m_userName, true);
    return m_currentUser;
}

void WebSettings::put_UserName(const CString& value) {
    if (value != m_userName) m_currentUser.reset(); // the cached user was the old one
    m_userName = value;
}

bool WebSettings::get_WorkflowEnabled() const {
    // A provider, when set, owns the flag, and m_workflowEnabled is then not read.
    return m_provider ? m_provider->GetWorkflowEnabled(this) : m_workflowEnabled;
}

void WebSettings::put_WorkflowEnabled(bool enabled) {
    if (m_provider) m_provider->PutWorkflowEnabled(this, enabled);
    else m_workflowEnabled = enabled;
}

void WebSettings::put_OutputBaseFolder(const Filename& value) {
    // A relative value resolves against the base folder at call time, so the base folder must be
    // set first; an empty value clears the output folder.
    m_outputBaseFolder = value.IsEmpty() ? Filename() : value.GetAbsolutePath(m_baseFolder);
    m_outputBaseFolder.SetBackslash(false);
}

} // namespace Common::Webbing

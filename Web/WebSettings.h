#pragma once

#include "Common/WebEntityBase.h"
#include "Framework/COleDateTime.h"
#include "Framework/CString.h"
#include "Framework/Variant.h"
#include "Kavo/IO/Filename.h"
#include "Kavo/Net/HttpProxy.h"
#include "Kavo/Xml/XmlDom.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <map>

namespace Kavo::Data {
class DataConnection;
}

namespace Common::Template {
class TemplateProject;
}

namespace Common::Webbing {

class IWebSettingsProvider;
class WebPublishingServer;
class WebSettingsTemplateLink;
class WebUser;

// Everything set per web project rather than per page: folders, options, the HTTP
// proxy, publishing servers, template links, free attributes, the title, the current
// user, and the project database connection.
//
// The persistent form is one XML document, the "Settings" row "WebSettingsXml" of
// web.mdb; single values (dates, the bad-URL pair) are further rows of that table, the
// dynamic parameters. The proxy password is held in clear in memory and written to the
// document encrypted; Dump masks it.
//
// Embedded in WebProject, whose Load and Close drive it. Paths use "/"; the project
// folder is kept absolute. Single-threaded.
class KTWEB_API WebSettings : public WebEntityBase {
public:
    using ServerList = std::list<boost::shared_ptr<WebPublishingServer>>;
    using TemplateLinkList = std::list<boost::shared_ptr<WebSettingsTemplateLink>>;
    using ValueMap = std::map<CString, _variant_t>;

    WebSettings();
    ~WebSettings() override;
    WebSettings(const WebSettings&) = delete;
    WebSettings& operator=(const WebSettings&) = delete;

    // The web project these settings belong to; handed on to every link and server.
    virtual void SetOwnerWeb(WebProject* const web);
    WebProject* GetOwnerWeb() const { return m_ownerWeb; }

    // Reads a "settings" element: the options of "general" that are present (the proxy
    // password decrypted), the output folder made absolute against the project folder,
    // and appends its servers, links and attributes. For loaded settings an older
    // document's bad-URL pair moves to the dynamic parameters unless they hold one.
    // Raises Kavo::InvalidCastException for an option that cannot be read and
    // CryptographyException for a proxy password that cannot be decrypted.
    virtual void Load(IXMLDOMNodePtr node);
    // Opens the project in folder (empty: the folder loaded before): resets, sets up the
    // folders, opens the database (a web project database, else DatabaseException saying
    // what the file is), makes missing media folders unless the project is read-only,
    // and reads the settings document, or
    // the held settings XML when useHeldXml is set and one is held. A missing document
    // leaves the defaults. On any failure the settings are reset again and the error
    // (XmlException for a malformed document, DatabaseException, ...) passes on.
    virtual void Load(const char* folder, bool useHeldXml);
    // Writes the options and lists into the given "settings" element of document.
    virtual void Store(IXMLDOMElementPtr element, IXMLDOMDocumentPtr document);
    // Saves the whole document as the dynamic parameter "WebSettingsXml".
    void Store() override;
    // Back to the state after construction: forgets the project and its lists, drops the
    // database connection and deletes the project's private temporary folder, and the
    // "Temp" folder when this project made it and it is then empty (ignoring failures
    // to delete). Nothing else in "Temp" is touched.
    void Reset() override;
    bool IsEmpty() const override { return m_isEmpty; }
    CString Dump(unsigned int indentLevel) const override;

    // Sets the project's folders from folder: media, media/images, media/files and the
    // "Temp" folder next to the project, and creates the project and media folders that
    // are missing. "Temp" is made only when the private temporary folder is first asked
    // for (GetPrivateTempFolder). Raises Kavo::IO::IOException when one cannot be made.
    // Load makes missing folders only for a project that can be written.
    void SetupFolders(const Kavo::IO::Filename& folder);

    // This open project's own folder inside TempFolder (a unique name), made on first
    // call, with TempFolder when that is missing. Closing removes it with everything in
    // it; other projects' folders and files in "Temp" are never touched. Raises
    // Kavo::IO::IOException when it cannot be made or no project is loaded.
    const Kavo::IO::Filename& GetPrivateTempFolder() const;

    // The project database, opened on first use (and again whenever it is closed).
    // Raises Kavo::ApplicationException (message 6272) when the project folder holds no
    // database, DatabaseException when it cannot be opened.
    Kavo::Data::DataConnection& get_Connection() const;

    // Dynamic parameters: rows of the "Settings" table.
    _variant_t GetDynParam(const CString& name, const _variant_t& defaultValue) const;
    void SetDynParam(const CString& name, const _variant_t& value);
    // A date kept as the text of its OLE date number; a missing parameter, or one whose
    // text is not exactly one number, gives defaultDate.
    COleDateTime GetDynParamDateTime(const CString& name, const COleDateTime& defaultDate) const;
    void SetDynParamDateTime(const CString& name, const COleDateTime& date);

    // Values kept in memory only.
    _variant_t GetVolatileParam(const CString& name, const _variant_t& defaultValue) const;
    void SetVolatileParam(const CString& name, const _variant_t& value);

    // The first publishing server; one with default values is made when there is none.
    boost::shared_ptr<WebPublishingServer> GetPrimaryPublishingServer();

    // The common folder of project, output and template folders when they all share one
    // parent; the project folder otherwise.
    Kavo::IO::Filename TryGetProjectRoot() const;
    // The project's title: the name of folder (of its parent when folder is named "Web"),
    // or the non-empty "alternativeTitle" of the file "web.tressel" in that folder.
    static CString CalculateWebTitle(const Kavo::IO::Filename& folder);

    // Template links. Each lookup returns an empty pointer when nothing matches; with
    // activeOnly, inactive links are passed over.
    TemplateLinkList get_ActiveTemplates() const;
    boost::shared_ptr<WebSettingsTemplateLink> GetPrimaryTemplateLink() const;
    // Exact, case-sensitive comparison of the symbolic name.
    boost::shared_ptr<WebSettingsTemplateLink> GetTemplateLinkBySymbolicName(const CString& name, bool activeOnly) const;
    // The first link whose template project is that object. Links whose template folder
    // cannot be opened are passed over.
    boost::shared_ptr<WebSettingsTemplateLink>
    LookupTemplateLink(const boost::shared_ptr<Common::Template::TemplateProject>& project, bool activeOnly) const;
    // The first link to a template project with the ID of project.
    boost::shared_ptr<WebSettingsTemplateLink> LookupTemplateLink(const Common::Template::TemplateProject* const project,
                                                                  bool activeOnly) const;
    boost::shared_ptr<WebSettingsTemplateLink> GetTemplateLinkByTemplateID(long id, bool activeOnly) const;
    // Takes the first entry holding link out of the list; does not store.
    void RemoveTemplateLink(const boost::shared_ptr<WebSettingsTemplateLink>& link);
    // Takes the link of project (LookupTemplateLink) out of the list; does not store.
    void RemoveTemplateLink(const boost::shared_ptr<Common::Template::TemplateProject>& project);
    // For loaded settings with links: opens every link's template project, takes its ID
    // into the link and stores the settings when an ID changed and the project can be
    // written. The failure of a template folder that cannot be opened passes on.
    void UpdateTemplateLinks();

    // The current user (named by UserName), looked up once through the owner web's user
    // manager and cached: an empty user (never null) when no active user has that name;
    // an empty pointer while there is no user manager or no open project.
    const boost::shared_ptr<WebUser>& get_CurrentUser() const;

    bool get_WorkflowEnabled() const;
    void put_WorkflowEnabled(bool enabled);
    void SetProvider(IWebSettingsProvider* const provider) { m_provider = provider; }
    IWebSettingsProvider* GetProvider() const { return m_provider; }

    bool get_IsLoaded() const { return m_isLoaded; }
    ServerList& get_PublishingServers() { return m_publishingServers; }
    const ServerList& get_PublishingServers() const { return m_publishingServers; }
    TemplateLinkList& get_TemplateLinks() { return m_templateLinks; }
    const TemplateLinkList& get_TemplateLinks() const { return m_templateLinks; }
    ValueMap& get_Attributes() { return m_attributes; }
    const ValueMap& get_Attributes() const { return m_attributes; }

    bool get_UserManagementDisabled() const { return m_userManagementDisabled; }
    void put_UserManagementDisabled(bool value) { m_userManagementDisabled = value; }
    bool get_UseRenderCache() const { return m_useRenderCache; }
    void put_UseRenderCache(bool value) { m_useRenderCache = value; }
    const CString& get_AutoLogonUserName() const { return m_autoLogonUserName; }
    void put_AutoLogonUserName(const CString& value) { m_autoLogonUserName = value; }
    const CString& get_StartpageFilename() const { return m_startpageFilename; }
    void put_StartpageFilename(const CString& value) { m_startpageFilename = value; }
    const CString& get_WwwAddress() const { return m_wwwAddress; }
    void put_WwwAddress(const CString& value) { m_wwwAddress = value; }
    const CString& get_LocalPreviewCmdline() const { return m_localPreviewCmdline; }
    void put_LocalPreviewCmdline(const CString& value) { m_localPreviewCmdline = value; }
    const Kavo::IO::Filename& get_LogfileFolder() const { return m_logfileFolder; }
    void put_LogfileFolder(const Kavo::IO::Filename& value) { m_logfileFolder = value; }
    const CString& get_Title() const { return m_title; }
    void put_Title(const CString& value) { m_title = value; }
    // Set by the host's login; Reset leaves it alone.
    const CString& get_UserName() const { return m_userName; }
    void put_UserName(const CString& value);
    const CString& get_KT99LayoutName() const { return m_kt99LayoutName; }
    void put_KT99LayoutName(const CString& value) { m_kt99LayoutName = value; }
    const CString& get_KT99DesignName() const { return m_kt99DesignName; }
    void put_KT99DesignName(const CString& value) { m_kt99DesignName = value; }

    const Kavo::IO::Filename& get_BaseFolder() const { return m_baseFolder; }
    const Kavo::IO::Filename& get_MediaFolder() const { return m_mediaFolder; }
    const Kavo::IO::Filename& get_MediaImagesFolder() const { return m_mediaImagesFolder; }
    const Kavo::IO::Filename& get_MediaFilesFolder() const { return m_mediaFilesFolder; }
    const Kavo::IO::Filename& get_TempFolder() const { return m_tempFolder; }
    // Absolute; kept in the document relative to the project folder.
    const Kavo::IO::Filename& get_OutputBaseFolder() const { return m_outputBaseFolder; }
    // A relative folder counts from the project folder.
    void put_OutputBaseFolder(const Kavo::IO::Filename& value);

    bool get_UseHttpProxy() const { return m_useHttpProxy; }
    void put_UseHttpProxy(bool value) { m_useHttpProxy = value; }
    const Kavo::Net::HttpProxy& get_HttpProxy() const { return m_httpProxy; }
    void put_HttpProxy(const Kavo::Net::HttpProxy& value) { m_httpProxy = value; }

    // A settings document that Load(folder, true) reads instead of the database one.
    const CString& get_SettingsXml() const { return m_settingsXml; }
    void put_SettingsXml(const CString& xml) { m_settingsXml = xml; }

    // The name of the row that holds the settings document.
    static constexpr const char* SettingsXmlParamName = "WebSettingsXml";

private:
    void ResetFields();
    void SetFolderPaths(const Kavo::IO::Filename& folder);
    void CreateMissingFolders();
    void RemovePrivateTempFolder() noexcept;

    WebProject* m_ownerWeb = nullptr;
    bool m_isLoaded = false;
    bool m_isEmpty = true;
    ServerList m_publishingServers;
    bool m_userManagementDisabled = false;
    bool m_useRenderCache = true;
    CString m_autoLogonUserName;
    CString m_startpageFilename;
    CString m_wwwAddress;
    CString m_localPreviewCmdline;
    Kavo::IO::Filename m_logfileFolder;
    CString m_title;
    CString m_userName;
    TemplateLinkList m_templateLinks;
    Kavo::IO::Filename m_baseFolder;
    Kavo::IO::Filename m_mediaFolder;
    Kavo::IO::Filename m_mediaImagesFolder;
    Kavo::IO::Filename m_mediaFilesFolder;
    Kavo::IO::Filename m_outputBaseFolder;
    Kavo::IO::Filename m_tempFolder;
    mutable Kavo::IO::Filename m_privateTempFolder; // made on first use
    mutable bool m_madeTempFolder = false;          // m_tempFolder was made by this project
    ValueMap m_attributes;
    bool m_useHttpProxy = false;
    Kavo::Net::HttpProxy m_httpProxy;
    CString m_kt99LayoutName;
    CString m_kt99DesignName;
    mutable boost::shared_ptr<Kavo::Data::DataConnection> m_connection;
    mutable boost::shared_ptr<WebUser> m_currentUser;
    CString m_settingsXml;
    IWebSettingsProvider* m_provider = nullptr;
    ValueMap m_volatileParams;
    bool m_workflowEnabled = true;
};

} // namespace Common::Webbing

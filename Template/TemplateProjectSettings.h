#pragma once

#include "Common/TemplateEntityBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Framework/Variant.h"
#include "Kavo/IO/Filename.h"
#include "Kavo/Xml/XmlDom.h"

#include <boost/shared_ptr.hpp>

namespace Kavo::Data {
class DataConnection;
}

namespace Common::Template {

// The folders, identity and database of one template project, and the small settings
// document kept in the template database's "Settings" table as "TemplateSettingsXml".
//
// The ID is derived from the folder's name (a hash), so a project copied to a folder
// of another name gets another ID, and its settings are rewritten on the next load.
// Embedded in its TemplateProject. Single-threaded.
class KTWEB_API TemplateProjectSettings : public TemplateEntityBase {
public:
    static constexpr const char* SettingsXmlParamName = "TemplateSettingsXml";

    explicit TemplateProjectSettings(TemplateProject* const project);
    TemplateProjectSettings(const TemplateProjectSettings&) = delete;
    TemplateProjectSettings& operator=(const TemplateProjectSettings&) = delete;
    ~TemplateProjectSettings() override;

    // Sets up the folders of folder (or, when folder is empty, of the folder loaded
    // before), opens the database and reads the settings document; writes it back at
    // once when the stored ID is not the derived one. Raises
    // TemplateProjectNotFoundException when the database cannot be opened and
    // Kavo::Xml::XmlException for a settings text that is not well-formed.
    void Load(const char* folder);
    // Reads the "general" element below node; the folders only while LoadFolders.
    virtual void Load(IXMLDOMNodePtr node);
    // Appends the "general" element to element; gives a zero ID its derived value.
    virtual void Store(IXMLDOMElementPtr element, IXMLDOMDocumentPtr document);
    // Writes the settings document as the dynamic parameter "TemplateSettingsXml".
    void Store() override;
    // Defaults, and the connection dropped.
    void Reset() override;
    bool IsEmpty() const override { return get_IsEmpty(); }
    CString Dump(unsigned int indentLevel) const override;
    using TemplateEntityBase::Load;
    using TemplateEntityBase::Store;

    // Base, media ("_media") and templates ("templates") folders; nothing is created.
    void SetupFolders(const char* folder);

    // Opened on first use. Raises TemplateProjectNotFoundException carrying the
    // database failure's text when it cannot be opened.
    Kavo::Data::DataConnection& get_Connection() const;

    // Rows of the "Settings" table by name; defaultValue when there is none.
    _variant_t GetDynParam(const char* name, const _variant_t& defaultValue) const;
    void SetDynParam(const char* name, const _variant_t& value);

    long get_ID() const { return ID; }
    bool get_IsEmpty() const { return ID < 1; }
    // The folder's last name with its extension; empty while the ID is unset.
    CString get_Title() const;
    // The folder's last name without its extension.
    static CString CalculateTemplateTitle(const Kavo::IO::Filename& folder);
    // The ID that the folder's name gives.
    long CalculateDerivedID() const;
    // A random ID.
    void RegenerateID();

    bool IsLoaded = false;
    Kavo::IO::Filename BaseFolder;
    Kavo::IO::Filename MediaFolder;
    Kavo::IO::Filename TemplatesFolder;
    CString Description;

private:
    mutable boost::shared_ptr<Kavo::Data::DataConnection> m_connection;

public:
    long ID = 0;
    // Folders are taken from the settings document (never while loading a folder).
    bool LoadFolders = true;
    // The stored ID did not match the derived one, so the last load wrote the settings.
    bool NeedStore = false;
};

} // namespace Common::Template

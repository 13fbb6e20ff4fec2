/*
 * Holds a template project's folders, description and ID, and keeps them as an XML document in one
 * row of the project database's Settings table. Load(folder) resets the object, derives the base,
 * media and templates folders from folder, opens the database through get_Connection and reads the
 * document; the folders never come from the document. When the stored ID is not the one derived
 * from the folder's name, the settings are rewritten with the derived ID; in a read-only database
 * only the copy in memory changes. Reset drops the connection, so the next access opens the
 * database of the newly set folder.
 */
#include "Template/TemplateProjectSettings.h"

#include "Common/MessageRaising.h"
#include "Common/TemplateProjectException.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DatabaseException.h"
#include "Kavo/Data/Schema.h"
#include "Kavo/Data/SettingsRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Kavo/Security/Cryptography/Simple.h"
#include "Kavo/Text/StringBuilder.h"
#include "Kavo/Xml/XmlHelper.h"
#include "Resources/ResourceIds.h"

#include <boost/make_shared.hpp>

#include <charconv>
#include <cstdint>

namespace Common::Template {
namespace {

using Kavo::IO::Filename;

constexpr const char* DatabaseName = "Template.mdb";

Filename WithoutTrailingSeparator(const Filename& folder) {
    Filename result = folder;
    result.SetBackslash(false);
    return result;
}

// An ID that is not a number reads as 0, so the settings are written anew.
long ParseID(const CString& text) {
    // Blanks around the text are trimmed, and every remaining character must belong to a base-10
    // long. So " 42 " gives 42 and "-5" gives -5, while "42x", "+5", an empty text or a value
    // beyond long give 0.
    CString trimmed = text;
    trimmed.Trim();
    long value = 0;
    const std::string_view digits = trimmed.view();
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return 0;
    return value;
}

} // namespace

TemplateProjectSettings::TemplateProjectSettings(TemplateProject* const project) : TemplateEntityBase(project) {}

TemplateProjectSettings::~TemplateProjectSettings() = default;

void TemplateProjectSettings::Load(const char* folder) {
    // Taken before Reset empties it, so a null or empty folder reloads the folder loaded last.
    const Filename remembered = BaseFolder;
    Reset();
    try {
        SetupFolders((folder && *folder) ? folder : remembered.GetString());
        NeedStore = false;
        IsLoaded = true;

        // The first database access of the load: get_Connection opens the database of the new base
        // folder here. A missing row yields the empty default variant.
        const CString xml = Kavo::Convert::ToString(GetDynParam(SettingsXmlParamName, _variant_t()));
        // The folders come from the folder being loaded, never from a document that may
        // have been copied along with the project.
        LoadFolders = false;
        CString trimmed = xml;
        // A document of blanks only counts as none; the untrimmed text is what gets parsed.
        if (!trimmed.Trim().IsEmpty()) {
            const IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::LoadDomDocumentFromString(xml);
            const IXMLDOMNodePtr settings = document.SelectSingleNode("settings");
            // Without a "settings" root element nothing is read and the ID stays 0.
            if (settings) Load(settings);
        }
        // No document, or one without an ID: written at once with the derived ID.
        if (ID != CalculateDerivedID()) NeedStore = true;
        // A read-only project keeps the derived ID in memory.
        if (NeedStore && !get_Connection().IsReadOnly()) {
            // Setting 0 makes Store(element) write the derived ID, so the stored ID and the one in
            // memory agree.
            ID = 0;
            Store();
        } else if (NeedStore) {
            ID = CalculateDerivedID();
        }
        IsLoaded = true;
    } catch (...) {
        // A failed load leaves the object unloaded, but the folders set above stay.
        IsLoaded = false;
        throw;
    }
}

void TemplateProjectSettings::Load(IXMLDOMNodePtr node) {
    const IXMLDOMNodePtr general = node.SelectSingleNode("general");
    if (!general) return;
    // An ID that is present but unreadable becomes 0; an absent one keeps the current value.
    if (general.HasAttribute("ID")) ID = ParseID(general.GetAttributeText("ID"));
    NeedStore = ID != CalculateDerivedID();
    if (general.HasAttribute("description")) Description = general.GetAttributeText("description");
    // Set to false by Load(folder), so the folder attributes below are read only when this is
    // called on its own after Reset.
    if (!LoadFolders) return;
    if (general.HasAttribute("baseFolder")) BaseFolder = Filename(general.GetAttributeText("baseFolder"));
    if (general.HasAttribute("mediaFolder")) MediaFolder = Filename(general.GetAttributeText("mediaFolder"));
    if (general.HasAttribute("templatesFolder")) TemplatesFolder = Filename(general.GetAttributeText("templatesFolder"));
}

void TemplateProjectSettings::Store(IXMLDOMElementPtr element, IXMLDOMDocumentPtr document) {
    // An ID of 0 is first replaced by the derived one; all five attributes are then written.
    if (ID == 0) ID = CalculateDerivedID();
    const IXMLDOMElementPtr general = document.CreateElement("general");
    general.SetAttribute("ID", ID);
    general.SetAttribute("description", Description);
    general.SetAttribute("baseFolder", BaseFolder.GetPath());
    general.SetAttribute("mediaFolder", MediaFolder.GetPath());
    general.SetAttribute("templatesFolder", TemplatesFolder.GetPath());
    element.AppendChild(general);
}

void TemplateProjectSettings::Store() {
    // Builds a fresh document each time and overwrites the whole stored value under
    // SettingsXmlParamName.
    IXMLDOMDocumentPtr document = Kavo::Xml::XmlHelper::CreateDocument("settings");
    const IXMLDOMElementPtr root = document.GetDocumentElement();
    Store(root, document);
    SetDynParam(SettingsXmlParamName, _variant_t(Kavo::Xml::XmlHelper::GetXmlText(document)));
}

void TemplateProjectSettings::Reset() {
    IsLoaded = false;
    BaseFolder = Filename();
    MediaFolder = Filename();
    TemplatesFolder = Filename();
    Description.Empty();
    // Dropping the connection makes get_Connection open the database of whatever folder is set
    // next.
    m_connection.reset();
    ID = 0;
    LoadFolders = true;
    NeedStore = false;
}

CString TemplateProjectSettings::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(TemplateEntityBase::Dump(indentLevel));
    text << "ID = " << ID << "\n";
    text << "IsEmpty = " << get_IsEmpty() << "\n";
    text << "IsLoaded = " << IsLoaded << "\n";
    text << "BaseFolder = " << BaseFolder.GetPath() << "\n";
    text << "MediaFolder = " << MediaFolder.GetPath() << "\n";
    text << "TemplatesFolder = " << TemplatesFolder.GetPath() << "\n";
    text << "Title = " << get_Title() << "\n";
    text << "Description = " << Description << "\n";
    text << "LoadFolders = " << LoadFolders << "\n";
    text << "NeedStore = " << NeedStore << "\n";
    return std::move(text).ToString();
}

void TemplateProjectSettings::SetupFolders(const char* folder) {
    // A null folder becomes the empty path. Media and templates always sit at fixed names below
    // the base folder.
    BaseFolder = WithoutTrailingSeparator(Filename(folder ? folder : ""));
    MediaFolder = BaseFolder.Combine("_media");
    TemplatesFolder = BaseFolder.Combine("templates");
}

Kavo::Data::DataConnection& TemplateProjectSettings::get_Connection() const {
    // An open connection is reused; a closed or absent one is opened again.
    if (m_connection && m_connection->IsOpen()) return *m_connection;
    if (BaseFolder.IsEmpty())
        RaiseMessage<TemplateProjectNotFoundException>(KtCommonWebTemplate::Resources::IDS_TEMPLATE_PROJECT_NOT_FOUND,
                                                       BaseFolder.GetPath());
    // Matches the file name in any letter case, so "TEMPLATE.MDB" is found too.
    Filename database = Filename::FindChildNoCase(BaseFolder, "template.mdb");
    // A missing file is refused by Open with its name, and never created.
    if (database.IsEmpty()) database = BaseFolder.Combine(DatabaseName);
    auto connection = boost::make_shared<Kavo::Data::DataConnection>();
    try {
        connection->Open(Kavo::Data::DataConnection::GenerateJetConnectionString(
                             database.GetPath(), Kavo::Data::Schema::DatabaseKind::Template),
                         Kavo::Data::DataConnection::EmptyString, Kavo::Data::DataConnection::EmptyString);
    } catch (const Kavo::Data::DatabaseException& failure) {
        // Database failures surface as the project not being found; other exceptions pass on
        // unchanged.
        throw TemplateProjectNotFoundException(failure);
    }
    // Stored only after a successful open, so a failure keeps no half-made connection.
    m_connection = connection;
    return *m_connection;
}

_variant_t TemplateProjectSettings::GetDynParam(const char* name, const _variant_t& defaultValue) const {
    Kavo::Data::DataRecordset rows =
        get_Connection().Execute(Kavo::Data::Sql::Format("SELECT * FROM Settings WHERE [Name]='%s'", name));
    // Only the first matching row is read; no row gives defaultValue.
    if (rows.Eof()) return defaultValue;
    return rows["Value"];
}

void TemplateProjectSettings::SetDynParam(const char* name, const _variant_t& value) {
    Kavo::Data::SettingsRecordset settings(get_Connection());
    settings.StoreValue(name, value);
}

CString TemplateProjectSettings::get_Title() const {
    if (get_IsEmpty()) return CString();
    return WithoutTrailingSeparator(BaseFolder).GetNameAndExt();
}

CString TemplateProjectSettings::CalculateTemplateTitle(const Filename& folder) {
    return WithoutTrailingSeparator(folder).GetName();
}

long TemplateProjectSettings::CalculateDerivedID() const {
    const CString hash = Kavo::Security::Cryptography::Simple::CalculateHash(CalculateTemplateTitle(BaseFolder));
    // Unsigned arithmetic wraps where a signed sum would overflow.
    std::uint32_t sum = 0;
    const std::string_view text = hash.view();
    // Each byte counts as a signed char times its 1-based position. For a hash text "AB" the sum
    // is 65×1 + 66×2 = 197, and a byte 0xFF counts as -1.
    for (std::size_t i = 0; i < text.size(); ++i)
        sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i]))) *
               static_cast<std::uint32_t>(i + 1);
    // The 32-bit pattern is read back as signed, so the ID can be negative even where long has 64
    // bits.
    return static_cast<long>(static_cast<std::int32_t>(sum));
}

void TemplateProjectSettings::RegenerateID() {
    // Keeps 32 bits of the random number, read as signed. Unless it matches the derived ID by
    // chance, the next Load in a writable database stores the derived ID again.
    ID = static_cast<long>(static_cast<std::int32_t>(Kavo::Security::Cryptography::Simple::GetRandomNumber()));
}

} // namespace Common::Template

/*
 * Links a web project's settings to one template project: it reads and writes one XML element,
 * resolves the template and output folders against the owning WebSettings, and supplies text, icon
 * and sort order for a list view. Load keeps a deep copy of the element and the text form of every
 * value, so Store can write back the element as read plus only the values that changed since.
 * Folders are kept as written; the getters resolve the template folder against the settings' base
 * folder and every output path below the settings' output folder. Store and Delete act only while
 * this object is in its settings' list, and both save the whole settings document.
 */
#include "Web/WebSettingsTemplateLink.h"

#include "Common/MessageRaising.h"
#include "Kavo/Convert.h"
#include "Kavo/Text/StringBuilder.h"
#include "Resources/ResourceIds.h"
#include "Template/TemplateProject.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebProject.h"
#include "Web/WebSettings.h"

#include <algorithm>
#include <cstring>

namespace Common::Webbing {
namespace {

using Kavo::IO::Filename;

// The same conversion feeds the snapshot in Load and the comparison in Store, so an unchanged flag
// compares equal.
CString BoolText(bool value) { return Kavo::Convert::ToBString(value); }

// An absent attribute leaves field as it was and gives false; a present one is converted, and a
// conversion failure passes on.
bool ReadBool(const IXMLDOMNodePtr& node, const char* name, bool& field) {
    if (!node.HasAttribute(name)) return false;
    field = Kavo::Convert::ToBoolean(_variant_t(node.GetAttributeText(name)));
    return true;
}

// Taken by value, so the caller's path keeps its trailing separator.
Filename WithoutBackslash(Filename path) {
    path.SetBackslash(false);
    return path;
}

} // namespace

// A null settings gives a link with no owner web and no folders to resolve against; IsEmpty
// reports it.
WebSettingsTemplateLink::WebSettingsTemplateLink(WebSettings* const settings)
    : m_ownerWeb(settings ? settings->GetOwnerWeb() : nullptr), m_settings(settings) {}

WebSettingsTemplateLink::WebSettingsTemplateLink(const WebSettingsTemplateLink& other) = default;
WebSettingsTemplateLink& WebSettingsTemplateLink::operator=(const WebSettingsTemplateLink& other) = default;
WebSettingsTemplateLink::~WebSettingsTemplateLink() = default;

// Every persisted value with its attribute name and text form. Load's snapshot, a fresh Store and
// change detection all use this one list, so a value missing here is never written.
std::vector<std::pair<const char*, CString>> WebSettingsTemplateLink::AttributeForms() const {
    return {
        {"symbolicname", m_symbolicName},
        {"templatefolder", m_rawTemplateFolder},
        {"outputfolder", m_rawOutputBaseFolder},
        {"primary", BoolText(m_isPrimary)},
        {"useSharedAssetFiles", BoolText(m_useSharedAssetFiles)},
        {"active", BoolText(m_isActive)},
        {"templateid", Kavo::Convert::ToBString(m_templateID)},
    };
}

// Absent attributes keep the current values, so loading onto a used link merges rather than
// replaces.
void WebSettingsTemplateLink::Load(IXMLDOMNodePtr node) {
    if (node.HasAttribute("symbolicname")) m_symbolicName = node.GetAttributeText("symbolicname");
    if (node.HasAttribute("templatefolder")) m_rawTemplateFolder = node.GetAttributeText("templatefolder");
    if (node.HasAttribute("outputfolder")) m_rawOutputBaseFolder = node.GetAttributeText("outputfolder");
    ReadBool(node, "primary", m_isPrimary);
    ReadBool(node, "useSharedAssetFiles", m_useSharedAssetFiles);
    ReadBool(node, "active", m_isActive);
    if (node.HasAttribute("templateid")) m_templateID = Kavo::Convert::ToLong(_variant_t(node.GetAttributeText("templateid")));

    // The snapshot is taken after reading, so it also holds the forms of values the element
    // lacked, such as defaults.
    m_sourceElement = node.CloneNode(true);
    m_loadedForms.clear();
    for (const auto& [name, text] : AttributeForms()) m_loadedForms[name] = text;
}

void WebSettingsTemplateLink::Store(IXMLDOMElementPtr element, IXMLDOMDocumentPtr document) {
    // Refreshes the template ID from the template project first, so the stored "templateid"
    // follows the project.
    UpdateTemplateLinks();
    // A link that was never loaded writes only its own values.
    if (!m_sourceElement) {
        for (const auto& [name, text] : AttributeForms()) element.SetAttribute(name, text);
        return;
    }
    // The element as read, then only the values that changed since.
    for (const CString& name : m_sourceElement.GetAttributeNames())
        element.SetAttribute(name, m_sourceElement.GetAttributeText(name));
    // Children belong to the cloned node's document and must be imported before they can be
    // appended.
    for (IXMLDOMNodePtr child = m_sourceElement.GetFirstChild(); child; child = child.GetNextSibling())
        element.AppendChild(document.ImportNode(child, true));
    // For example, "templateid" loaded as "5" and now 7 is written as "7", while an unchanged
    // value keeps its text exactly as read.
    for (const auto& [name, text] : AttributeForms())
        if (m_loadedForms[name] != text) element.SetAttribute(name, text);
}

// Compares object identity, so a copy of a link that points to the same settings is not in them.
bool WebSettingsTemplateLink::IsInSettings() const {
    if (!m_settings) return false;
    const auto& links = m_settings->get_TemplateLinks();
    return std::any_of(links.begin(), links.end(), [this](const auto& link) { return link.get() == this; });
}

// Saves the whole settings document; a link outside the list saves nothing.
void WebSettingsTemplateLink::Store() {
    if (IsInSettings()) m_settings->Store();
}

void WebSettingsTemplateLink::Delete() {
    if (!IsInSettings()) return;
    auto& links = m_settings->get_TemplateLinks();
    WebSettings* const settings = m_settings;
    // Erasing may destroy this link (the list can hold the last reference), so nothing
    // of it is used afterwards.
    links.erase(std::find_if(links.begin(), links.end(), [this](const auto& link) { return link.get() == this; }));
    settings->Store();
}

// Only a link made without settings is empty.
bool WebSettingsTemplateLink::IsEmpty() const { return m_settings == nullptr; }

CString WebSettingsTemplateLink::Dump(unsigned int indentLevel) const {
    Kavo::Text::StringBuilder text(indentLevel);
    text.AppendVerbatim(EntityDisplayBase::Dump(indentLevel));
    text << "SymbolicName = " << m_symbolicName << "\n";
    text << "IsPrimary = " << m_isPrimary << "\n";
    text << "IsActive = " << m_isActive << "\n";
    text << "UseSharedAssetFiles = " << m_useSharedAssetFiles << "\n";
    text << "Raw_OutputBaseFolder = " << m_rawOutputBaseFolder << "\n";
    text << "Raw_TemplateFolder = " << m_rawTemplateFolder << "\n";
    return std::move(text).ToString();
}

// Switching off only clears the flag. Switching on clears the flag on every link in the settings,
// this one included, and then sets it last. It also empties the raw output folder, so the primary
// link outputs straight into the settings' output folder.
void WebSettingsTemplateLink::put_Primary(bool primary) {
    if (primary == m_isPrimary) return;
    if (!primary) {
        m_isPrimary = false;
        return;
    }
    if (m_settings)
        for (const auto& link : m_settings->get_TemplateLinks()) link->m_isPrimary = false;
    m_rawOutputBaseFolder.Empty();
    SetupFolders();
    m_isPrimary = true;
}

// Makes the output, "media" and "_media" folders that are missing.
void WebSettingsTemplateLink::SetupFolders() const {
    // Without an output folder the derived folders would count from the current folder.
    if (!m_settings || m_settings->get_OutputBaseFolder().IsEmpty()) return;
    for (const Filename& folder : {get_OutputBaseFolder(), get_OutputMediaFolder(), get_OutputTemplateMediaFolder()})
        if (!folder.IsEmpty() && !folder.DirectoryExists()) folder.CreateDirectory(true);
}

// An empty pointer when there is no owner web or it has no template projects manager.
boost::shared_ptr<Common::Template::TemplateProject> WebSettingsTemplateLink::get_Template() const {
    Common::Template::TemplateProjectsManager* registry = m_ownerWeb ? m_ownerWeb->GetTemplateProjectsManager() : nullptr;
    if (!registry) return {};
    return registry->GetTemplateByFolder(get_TemplateFolder(), true);
}

// Zero stands for not yet known. A found ID is cached; with no project the lookup is repeated on
// the next call.
long WebSettingsTemplateLink::get_TemplateID() const {
    if (m_templateID == 0) {
        const boost::shared_ptr<Common::Template::TemplateProject> project = get_Template();
        if (project) m_templateID = project->get_ID();
    }
    return m_templateID;
}

// Unlike get_TemplateID, this overwrites a known ID. Finding no project leaves the ID as it is.
void WebSettingsTemplateLink::UpdateTemplateLinks() {
    const boost::shared_ptr<Common::Template::TemplateProject> project = get_Template();
    if (project) m_templateID = project->get_ID();
}

// found is set only when the folder exists and get_Template does not throw; otherwise the symbolic
// name is shown.
CString WebSettingsTemplateLink::DisplayName(bool& found) const {
    found = false;
    const Filename folder = get_TemplateFolder();
    if (!folder.IsEmpty() && folder.DirectoryExists()) {
        try {
            const boost::shared_ptr<Common::Template::TemplateProject> project = get_Template();
            found = true;
            // Without a registry the title is the folder's name, as the project would say.
            return project ? project->GetSettings().get_Title() : folder.GetNameAndExt();
        } catch (const Kavo::Exception&) {
            // A folder that holds no template project shows as not found.
        }
    }
    return m_symbolicName;
}

// Only column 0 has text. A missing template wraps the name in the not-found message, and an
// inactive link wraps it in the inactive message.
_variant_t WebSettingsTemplateLink::GetColumnDisplayText(int column) const {
    if (column != 0) return _variant_t(CString());
    bool found = false;
    const CString name = DisplayName(found);
    if (!found) return _variant_t(LoadMessageText(KtCommonWebTemplate::Resources::IDS_TEMPLATELINK_NOT_FOUND, name));
    if (!m_isActive) return _variant_t(LoadMessageText(KtCommonWebTemplate::Resources::IDS_TEMPLATELINK_INACTIVE, name));
    return _variant_t(name);
}

// Only checks that the folder exists, not that it holds a template project as DisplayName does.
unsigned int WebSettingsTemplateLink::GetDisplayIcon() const {
    const Filename folder = get_TemplateFolder();
    const bool exists = !folder.IsEmpty() && folder.DirectoryExists();
    return exists && m_isActive ? KtCommonWebTemplate::Resources::IDI_TEMPLATELINK_ACTIVE
                                : KtCommonWebTemplate::Resources::IDI_TEMPLATELINK_INACTIVE;
}

// Other columns and non-link objects compare equal. Names compare without regard to case, and
// found is ignored.
int WebSettingsTemplateLink::CompareColumn(EntityDisplayBase* const other, int column) const {
    const auto* link = dynamic_cast<const WebSettingsTemplateLink*>(other);
    if (column != 0 || !link) return 0;
    bool found = false;
    const CString mine = DisplayName(found);
    const CString theirs = link->DisplayName(found);
    return mine.CompareNoCase(theirs);
}

// Example: "My: Site." becomes "My_ Site." and is trimmed to "My_ Site"; a title such as "..."
// trims to nothing and gives "template". Bytes from 0x80 up are kept.
CString WebSettingsTemplateLink::MakeOutputFolderName(const CString& title) {
    CString name;
    for (int i = 0; i < title.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(title[i]);
        const bool refused = c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c) != nullptr;
        name += refused ? '_' : static_cast<char>(c);
    }
    name.Trim(" .");
    return name.IsEmpty() ? CString("template") : name;
}

// Example: "../x" becomes "/../x", which unwinds to "/x" and then to "x" below the output folder.
// The owner web then completes the path.
Filename WebSettingsTemplateLink::CompleteOutputPath(const Filename& relative) const {
    const Filename outputBase = m_settings ? m_settings->get_OutputBaseFolder() : Filename();
    // Unwound below a root, ".." cannot climb out of the output folder.
    Filename confined = Filename("/" + relative.GetPath()).GetUnwindPath();
    confined.SetBackslashFront(false);
    Filename path = WithoutBackslash(outputBase.Combine(confined));
    if (m_ownerWeb) path = m_ownerWeb->CompletePathes(path.GetString());
    return WithoutBackslash(path);
}

// A relative raw folder counts from the settings' base folder; an empty one gives an empty path.
Filename WebSettingsTemplateLink::get_TemplateFolder() const {
    if (m_rawTemplateFolder.IsEmpty()) return Filename();
    const Filename base = m_settings ? m_settings->get_BaseFolder() : Filename();
    return WithoutBackslash(Filename(m_rawTemplateFolder).GetAbsolutePath(base));
}

Filename WebSettingsTemplateLink::get_OutputBaseFolder() const { return CompleteOutputPath(Filename(m_rawOutputBaseFolder)); }

// Relative to the settings' output folder; for example, a raw folder "shop" gives "shop/media".
Filename WebSettingsTemplateLink::get_OutputMediaRelativeFolder() const {
    if (m_rawOutputBaseFolder.IsEmpty()) return Filename("media");
    return Filename(m_rawOutputBaseFolder).Combine("media");
}

Filename WebSettingsTemplateLink::get_OutputTemplateMediaRelativeFolder() const {
    if (m_rawOutputBaseFolder.IsEmpty()) return Filename("_media");
    return Filename(m_rawOutputBaseFolder).Combine("_media");
}

Filename WebSettingsTemplateLink::get_OutputMediaFolder() const { return CompleteOutputPath(get_OutputMediaRelativeFolder()); }

// Images and files always sit below the link's output media folder.
Filename WebSettingsTemplateLink::get_OutputMediaImagesFolder() const { return get_OutputMediaFolder().Combine("images"); }

Filename WebSettingsTemplateLink::get_OutputMediaFilesFolder() const { return get_OutputMediaFolder().Combine("files"); }

Filename WebSettingsTemplateLink::get_OutputTemplateMediaFolder() const {
    return CompleteOutputPath(get_OutputTemplateMediaRelativeFolder());
}

} // namespace Common::Webbing

#pragma once

#include "Common/EntityDisplayBase.h"
#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"
#include "Kavo/Xml/XmlDom.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <utility>
#include <vector>

namespace Common::Template {
class TemplateProject;
} // namespace Common::Template

namespace Common::Webbing {

class WebProject;
class WebSettings;

// One use of a template project by the web project, kept in the settings document as a
// "link" element: the template project's folder, the output folder of the pages built
// with it, and its flags. The linked template project is opened through the owner web's
// template project registry on first use.
//
// A link read from an element keeps that element whole (attributes it does not know,
// child elements, the text forms of the values) and writes it back so, changing only the
// attributes whose values were changed, so no data of a newer writer is lost.
// Display texts never raise for a missing template folder. Single-threaded.
class KTWEB_API WebSettingsTemplateLink : public EntityDisplayBase {
public:
    explicit WebSettingsTemplateLink(WebSettings* const settings);
    WebSettingsTemplateLink(const WebSettingsTemplateLink& other);
    WebSettingsTemplateLink& operator=(const WebSettingsTemplateLink& other);
    ~WebSettingsTemplateLink() override;

    // Writes the "link" element's attributes (and, for a link read from an element,
    // everything else that element held) onto element, which belongs to document.
    virtual void Store(IXMLDOMElementPtr element, IXMLDOMDocumentPtr document);
    // Reads a "link" element; attributes that are missing keep their defaults.
    // Raises Kavo::InvalidCastException for a flag or id that cannot be read.
    virtual void Load(IXMLDOMNodePtr node);

    // Stores the settings when this link is one of theirs; otherwise nothing.
    void Store() override;
    // Takes this link out of its settings' list and stores the settings; nothing when the
    // link is not in the list.
    void Delete() override;
    // True for a link that belongs to no settings.
    bool IsEmpty() const override;
    CString Dump(unsigned int indentLevel) const override;
    // Column 0: the template project's title ("%s (inactive)" for an inactive link), or
    // "<symbolic name> (not found)" when the template folder cannot be opened.
    using EntityDisplayBase::GetColumnDisplayText;
    _variant_t GetColumnDisplayText(int column) const override;
    // Active when the template folder exists and the link is active; inactive otherwise.
    unsigned int GetDisplayIcon() const override;
    // Column 0 compares the displayed names in any letter case.
    using EntityDisplayBase::CompareColumn;
    int CompareColumn(EntityDisplayBase* const other, int column) const override;

    const CString& get_SymbolicName() const { return m_symbolicName; }
    void put_SymbolicName(const CString& value) { m_symbolicName = value; }
    bool get_IsActive() const { return m_isActive; }
    void put_IsActive(bool value) { m_isActive = value; }
    bool get_Primary() const { return m_isPrimary; }
    // Setting true takes the flag from every other link of the settings, empties this
    // link's output folder (the primary template builds into the web's output folder)
    // and creates the output folders. Raises Kavo::IO::IOException when they cannot be made.
    void put_Primary(bool primary);
    bool get_UseSharedAssetFiles() const { return m_useSharedAssetFiles; }
    void put_UseSharedAssetFiles(bool value) { m_useSharedAssetFiles = value; }
    // The linked template project, opened through the web's template registry on first
    // use; raises the template project's failure when its folder cannot be opened. Empty
    // for a link of no web project, or of one without a registry.
    boost::shared_ptr<Common::Template::TemplateProject> get_Template() const;
    // The template project's id as stored with the link; a link that has none yet takes
    // it from its template project (0 while that cannot be had).
    long get_TemplateID() const;
    // The id as stored or last learnt, without opening the template project (0: none).
    long GetKnownTemplateID() const { return m_templateID; }

    // The folders as stored: the template folder relative to the web's project folder or
    // absolute, the output folder relative to the web's output folder (the derived
    // output folders stay below the web's output folder whatever it says: ".." segments
    // are dropped).
    const CString& get_RawTemplateFolder() const { return m_rawTemplateFolder; }
    void put_RawTemplateFolder(const CString& value) { m_rawTemplateFolder = value; }
    const CString& get_RawOutputBaseFolder() const { return m_rawOutputBaseFolder; }
    void put_RawOutputBaseFolder(const CString& value) { m_rawOutputBaseFolder = value; }

    // Absolute folders derived from the raw ones, without trailing separator.
    Kavo::IO::Filename get_TemplateFolder() const;
    Kavo::IO::Filename get_OutputBaseFolder() const;
    Kavo::IO::Filename get_OutputMediaRelativeFolder() const;
    Kavo::IO::Filename get_OutputTemplateMediaRelativeFolder() const;
    Kavo::IO::Filename get_OutputMediaFolder() const;
    Kavo::IO::Filename get_OutputMediaImagesFolder() const;
    Kavo::IO::Filename get_OutputMediaFilesFolder() const;
    Kavo::IO::Filename get_OutputTemplateMediaFolder() const;

    // Creates the output folder, its media folder and its template media folder.
    void SetupFolders() const;

    // A template project's title made into one safe folder name for its output folder:
    // separators, control characters and characters Windows refuses in names become "_",
    // dots and blanks at the ends are dropped (so no "." or ".."), other letters
    // (accented ones too) stay. "template" when nothing is left.
    static CString MakeOutputFolderName(const CString& title);

    WebSettings* GetSettings() const { return m_settings; }
    WebProject* GetOwnerWeb() const { return m_ownerWeb; }
    void SetOwnerWeb(WebProject* const web) { m_ownerWeb = web; }

protected:
    // Brings the stored template id up to date from the template project (opening it).
    virtual void UpdateTemplateLinks();

private:
    friend class WebSettings;

    // The web's output folder joined with a part, completed by the web project.
    Kavo::IO::Filename CompleteOutputPath(const Kavo::IO::Filename& relative) const;
    // The attribute names and texts of the seven known values, in document order.
    std::vector<std::pair<const char*, CString>> AttributeForms() const;
    bool IsInSettings() const;
    // The template project's title when its folder opens (found), else the symbolic name.
    CString DisplayName(bool& found) const;

    WebProject* m_ownerWeb = nullptr;
    WebSettings* m_settings = nullptr;
    CString m_symbolicName;
    bool m_isActive = true;
    CString m_rawOutputBaseFolder;
    CString m_rawTemplateFolder;
    bool m_isPrimary = false;
    bool m_useSharedAssetFiles = false;
    mutable long m_templateID = 0; // filled in on first ask

    // The element the link was read from (a detached copy) and the attribute texts its
    // values had then; null for a link made in memory.
    IXMLDOMNodePtr m_sourceElement;
    std::map<CString, CString> m_loadedForms;
};

} // namespace Common::Webbing

#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <boost/shared_ptr.hpp>

#include <list>
#include <vector>

namespace Common::Template {
class TemplateProject;
} // namespace Common::Template

namespace Common::Webbing {
class WebPage;
class WebProject;
} // namespace Common::Webbing

namespace Common::Webbing::Generator {

// A hash of what a page shows of other pages and of the assets it links to, kept between
// builds in the project's Settings table: the page rows (the tree, names, titles, file
// names, templates, activity now, ...), the asset, asset category and form rows and the
// attributes of pages and of the site. Columns a build or an edit of an item changes
// without changing any page's navigation (build state, editors, change date, row
// version) are left out, so an article's edit does not touch it. Whoever writes the
// tables, a changed stamp tells that menus, paths, overviews or asset links may be stale.
// The designs a build uses count too, by their files' names, sizes and change times
// (page templates, frames, the template database): an edited template changes pages
// that no row change marks.
class KTWEB_API SiteStamp {
public:
    // The Settings row holding the stamp of the last build.
    static constexpr const char* SettingName = "SiteBuilder.Stamp";

    // Computes the current stamp: one query per table, one listing per design folder.
    explicit SiteStamp(WebProject& web,
                       const std::vector<boost::shared_ptr<Common::Template::TemplateProject>>& designs = {});

    // The current stamp: 64 hexadecimal digits.
    const CString& Current() const { return m_current; }
    // True when the stored stamp is the current one; false when none is stored (a first
    // build, or a project built before stamps were kept).
    bool IsStored() const;
    // Stores the current stamp (the one computed at construction, so that a change made
    // while a build runs is still seen by the next one).
    void Store() const;

    // How many of pages an incremental build would not have taken for themselves (neither
    // marked for building nor always built): those built for a changed stamp.
    int CountUnmarked(const std::list<boost::shared_ptr<WebPage>>& pages) const;

private:
    WebProject& m_web;
    CString m_current;
};

// Marks page built when its build state asks for building and stores it. A project
// folder listed among the pages as a plain page is stored through its folder object:
// storing the plain page would drop the folder's own settings (and change the stamp).
KTWEB_API void MarkPageBuilt(WebProject& web, WebPage& page);

} // namespace Common::Webbing::Generator

#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <list>
#include <vector>

namespace Common::Webbing {

// One content area that a page template declares: its name, the page template file,
// the file it was found in (the template itself or one of its frame files), whether
// the template is a frameset, and the article styles allowed in it (none listed: every
// style). Plain value type.
class KTWEB_API WebPageAreaInfo {
public:
    WebPageAreaInfo();
    WebPageAreaInfo(const WebPageAreaInfo& other);
    WebPageAreaInfo& operator=(const WebPageAreaInfo& other);
    ~WebPageAreaInfo();

    // Adds the styles of a "valid-articlestyle" value: "*" adds none (every style is
    // allowed), a value without ";" adds itself, any other value adds each ";" part.
    void AddValidArticleStyles(const CString& value);

    bool IsFrameset = false;
    CString TemplateFile;
    CString SourceFile;
    CString AreaName;
    std::vector<CString> ValidArticleStyles;
    // A further list of style names, carried for the host; not filled by this library.
    std::vector<CString> ValidStyles2;
};

// The host's configuration of an area, as a tree; the library only carries it.
// Plain value type.
class KTWEB_API WebPageAreaConfigTree {
public:
    WebPageAreaConfigTree();
    WebPageAreaConfigTree(const WebPageAreaConfigTree& other);
    WebPageAreaConfigTree& operator=(const WebPageAreaConfigTree& other);
    ~WebPageAreaConfigTree();

    CString Name;
    double Value = 0.0;
    std::list<WebPageAreaConfigTree> Children;
    long Number = 0;
};

} // namespace Common::Webbing

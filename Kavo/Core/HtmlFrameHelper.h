#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <vector>

// Frameset pages: whether an HTML text is a frameset, and the pages its frames show.
// The scan is lenient, as HTML is: tag and attribute names in any letter case,
// attribute values quoted with " or ' or not at all; comments, scripts and styles are skipped.
class KTWEB_API HtmlFrameHelper {
public:
    // True when the text has a <frameset> element.
    static bool IsFrameset(const CString& html);
    // Empties frames and appends the "src" value of every <frame> element in document
    // order (which is frameset order, nested framesets included), with character references
    // such as &amp; decoded. Frames without a "src" or with an empty one are left out.
    static void GetFrames(const CString& html, std::vector<CString>& frames);

    // The same for a file (read as it stands). A file that cannot be read raises
    // Kavo::Exception naming it.
    static bool IsFramesetFile(const CString& path);
    static void GetFramesOfFile(const CString& path, std::vector<CString>& frames);
    // Where the frame source src of framesetFile lies: the frameset file's folder joined with
    // src ("\" read as "/", "." and ".." resolved); an absolute src stays as it is. A src with
    // a query or fragment ("page.html?x#y") loses them.
    static CString GetFrameFilePath(const CString& framesetFile, const CString& src);
};

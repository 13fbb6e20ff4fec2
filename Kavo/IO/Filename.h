#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/IOException.h"

#include <fmt/format.h>

#include <string_view>

namespace Kavo::IO {

// A file or folder path held as text.
//
// The separator is "/". Text from stored data or callers may carry Windows
// backslashes, so every "\" is turned into "/" when a Filename is made, and runs of
// separators collapse into one ("a\\b//c" becomes "a/b/c"). Nothing else is changed:
// "." and ".." stay until GetUnwindPath, letter case is kept, and the path may be
// relative. There are no drives: "C:/x" is a relative path.
//
// A path may end with a separator ("trailing backslash"); the part operations read
// such a path as a folder. The queries (FileExists, DirectoryExists, the parts) never
// throw; the operations that change the disk raise IOException.
// Value type: not thread-safe per object, copies are independent.
class KTWEB_API Filename {
public:
    enum BackslashEnum {
        WithBackslash,    // a folder ends with one separator ("/a/b/")
        WithoutBackslash, // a folder ends without one ("/a/b"); the root stays "/"
    };

    Filename() = default;
    Filename(const char* path);
    Filename(const CString& path);

    // Text. Both conversions exist, so a Filename passes where a const char* or a CString
    // is wanted. Where CString itself offers both (assignment, +=, construction as in
    // "CString s(f)"), the call is ambiguous: write GetPath() there.
    const CString& GetPath() const { return m_path; }
    const char* GetString() const { return m_path.GetString(); }
    operator const char*() const { return m_path.GetString(); }
    operator const CString&() const { return m_path; }
    bool IsEmpty() const { return m_path.IsEmpty(); }
    int GetLength() const { return m_path.GetLength(); }
    // True when the path starts at the root ("/").
    bool IsAbsolute() const;
    // True when the path ends with a separator (the root "/" does).
    bool HasBackslash() const;

    // The same text with "\" (for stored data and texts in the original form), or with
    // "/", which is how a Filename holds it.
    CString ForwardslashToBackslash() const;
    CString BackslashToForwardslash() const { return m_path; }
    static CString ForwardslashToBackslash(const char* text);
    static CString BackslashToForwardslash(const char* text);

    // Existence, following symbolic links; false for an empty or missing path.
    bool FileExists() const;      // an existing file (not a folder)
    bool DirectoryExists() const; // an existing folder

    // Adds one trailing separator when there is none (true) or removes one (false).
    // An empty path stays empty, so it never turns into the root; the root stays "/".
    Filename& SetBackslash(bool trailing);
    // Adds one leading separator when there is none (true) or removes one (false).
    Filename& SetBackslashFront(bool leading);

    // Parts. For "/a/b/c.txt": drive and dir "/a/b/" (or "/a/b"), drive, dir and name
    // "/a/b/c", name and extension "c.txt", name "c", extension ".txt". A path ending
    // with a separator is a folder with no name: "/a/b/" gives drive and dir "/a/b/" and
    // an empty name. A name without a folder ("c.txt") gives an empty drive and dir.
    // The extension starts at the last dot of the name, except a leading dot (".htaccess"
    // has the name ".htaccess" and no extension); "." and ".." have no extension.
    Filename GetDriveAndDir(BackslashEnum backslash = WithBackslash) const;
    Filename GetDriveAndDirAndName() const;
    CString GetNameAndExt() const;
    CString GetName() const;
    CString GetExt() const;

    // The folder that holds this file or folder, without trailing separator; a trailing
    // separator of this path is ignored ("/a/b/" and "/a/b" both give "/a"). The parent
    // of "/x" and of "/" is "/"; of a single relative name it is empty.
    Filename GetParentPath() const;

    // "." and ".." resolved on the text, without asking the disk (symbolic links are not
    // followed), and repeated separators removed. ".." above the root is dropped; at the
    // start of a relative path it is kept ("../a"). A trailing separator is kept.
    // A relative path that resolves to nothing gives ".".
    Filename GetUnwindPath() const;

    // This path expressed relative to the folder base (base is always read as a folder),
    // both unwound first: "/p/out" relative to "/p/web" is "../out", "/p/web/x.html" is
    // "x.html", base itself is ".". Segments compare case-sensitively, as the file system
    // does. When one of the two is relative, it counts from the process's current folder
    // (IOException when that cannot be read). A trailing separator of this path is kept.
    Filename GetRelativePath(const Filename& base) const;
    // This path made absolute against the folder base and unwound; an absolute path is
    // only unwound, an empty one gives base. A relative base gives a relative result.
    Filename GetAbsolutePath(const Filename& base) const;

    // The text with more text appended, then normalised as on input; so folder + "\\media"
    // gives "folder/media" whether or not folder ends with a separator, and
    // GetDriveAndDirAndName() + ".gif" changes an extension. Combine joins a relative part.
    friend Filename operator+(const Filename& path, const char* text) { return Filename(path.m_path + text); }
    friend Filename operator+(const Filename& path, const CString& text) { return Filename(path.m_path + text); }
    Filename& operator+=(const char* text) { return *this = *this + text; }
    Filename& operator+=(const CString& text) { return *this = *this + text; }

    // This path followed by one separator and part. part is always appended as a relative
    // part, also when it starts with a separator (stored relative folders often do).
    // An empty part leaves the path as it is; an empty path gives part.
    Filename Combine(const Filename& part) const;

    // The user's temporary folder ($TMPDIR, else /tmp), without trailing separator.
    static Filename GetTempDir();

    // Creates the folder, and with recursive its missing parents. A folder that already
    // exists is fine. Raises IOException when the path is empty, names a file, or the
    // operating system refuses (a missing parent without recursive, a parent that is a
    // file, no permission).
    void CreateDirectory(bool recursive) const;
    // Deletes the file (a symbolic link itself, not its target). False when there was
    // nothing to delete; raises IOException for a folder or when deleting fails.
    bool DeleteFile() const;
    // Deletes the folder, with recursive also its contents (a symbolic link to a folder
    // is removed as a link; what it points to is left alone). False when there was
    // nothing to delete; raises IOException for a file, for a folder that is not empty
    // without recursive, or when deleting fails.
    bool DeleteDirectory(bool recursive) const;

    // The existing entry of folder whose name equals name in any letter case, as its
    // path spelled as on disk; empty when there is none or the folder cannot be read.
    // An exact match wins; among several others the first in byte order. name may hold
    // several segments ("Web/web.mdb"), each found the same way. Never throws.
    static Filename FindChildNoCase(const Filename& folder, const char* name);

    // Exact, case-sensitive comparison of the held texts; the other side is taken as a
    // Filename, so "a\\b" equals "a/b". (!= and the reversed forms follow from these.)
    friend bool operator==(const Filename& a, const Filename& b) { return a.m_path == b.m_path; }
    friend bool operator==(const Filename& a, const char* b) { return a == Filename(b); }
    friend bool operator==(const Filename& a, const CString& b) { return a == Filename(b); }
    friend bool operator<(const Filename& a, const Filename& b) { return a.m_path < b.m_path; }

private:
    CString m_path;
};

} // namespace Kavo::IO

// Lets a Filename take part in printf-style and fmt formatting as its text.
template <> struct fmt::formatter<Kavo::IO::Filename> : fmt::formatter<std::string_view> {
    template <typename Ctx> auto format(const Kavo::IO::Filename& f, Ctx& ctx) const {
        return fmt::formatter<std::string_view>::format(f.GetPath().view(), ctx);
    }
};

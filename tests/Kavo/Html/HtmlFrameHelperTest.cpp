/*
 * Tests HtmlFrameHelper on frameset HTML: detecting a frameset, listing frame sources, and turning
 * a source into a file path beside the frameset page. The shared sample hides decoy frame tags
 * inside a script, a comment and a noframes block, and mixes letter case and quoting styles, so
 * only three real sources must come out. A per-process temporary folder holds the written pages
 * for the file-based calls and is removed afterwards.
 */
#include "Kavo/Core/HtmlFrameHelper.h"
#include "Kavo/Exception.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Nested framesets in document order; the decoys and the src-less "empty" frame must not be
// listed, and the padded src must come back trimmed.
const char* const kFrameset =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\">\n"
    "<html><head><title>Site</title>\n"
    "<script>document.write('<frame src=\"fake.html\">');</script></head>\n"
    "<!-- <frame src=\"commented.html\"> -->\n"
    "<FRAMESET rows=\"80,*\">\n"
    "  <FRAME name=top SRC=page.frame.top.html>\n"
    "  <frameset cols='200,*'>\n"
    "    <frame name=\"nav\" src='nav/menu.html?x=1' />\n"
    "    <frame name=\"main\" src=\" page.frame.main.html \" noresize>\n"
    "    <frame name=\"empty\">\n"
    "  </frameset>\n"
    "  <noframes><body><frame src=\"noframes.html\"></body></noframes>\n"
    "</FRAMESET></html>";

class TemporaryFolder {
public:
    // Named after the process id, so separate test processes do not share the folder;
    // create_directories also accepts a folder that already exists.
    TemporaryFolder() : m_path(fs::temp_directory_path() / ("kt-frames-" + std::to_string(::getpid()))) {
        fs::create_directories(m_path);
    }
    ~TemporaryFolder() { fs::remove_all(m_path); }
    CString Write(const std::string& name, const std::string& text) const {
        fs::path file = m_path / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return CString(file.string());
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

} // namespace

TEST(HtmlFrameHelper, RecognisesFramesets) {
    EXPECT_TRUE(HtmlFrameHelper::IsFrameset(kFrameset));
    const char* const notFramesets[] = {
        "<html><body><p>frameset</p></body></html>",
        "<html><!-- <frameset> --><body/></html>",
        "<html><body><iframe src=\"x.html\"></iframe></body></html>",
        "<kt:grid type=\"area\"><kt:param name=\"area-name\" value=\"main\"/></kt:grid>",
        "",
        "<",
    };
    for (const char* html : notFramesets) EXPECT_FALSE(HtmlFrameHelper::IsFrameset(html)) << html;
}

TEST(HtmlFrameHelper, ListsFrameSourcesInFramesetOrder) {
    // The list starts non-empty to show that GetFrames replaces its contents rather than
    // appending.
    std::vector<CString> frames{"stale"};
    HtmlFrameHelper::GetFrames(kFrameset, frames);
    EXPECT_EQ(frames, (std::vector<CString>{"page.frame.top.html", "nav/menu.html?x=1", "page.frame.main.html"}));

    // Entity references in src are decoded and unquoted values work; the next call shows that an
    // unclosed quote still yields its text up to the end of the input.
    HtmlFrameHelper::GetFrames("<frameset><frame src=\"a&amp;b.html\"><frame src=a.html></frameset>", frames);
    EXPECT_EQ(frames, (std::vector<CString>{"a&b.html", "a.html"}));
    HtmlFrameHelper::GetFrames("<frameset><frame src=\"unterminated", frames);
    EXPECT_EQ(frames, (std::vector<CString>{"unterminated"}));
}

TEST(HtmlFrameHelper, FrameFilesLieBesideTheFrameset) {
    TemporaryFolder folder;
    CString page = folder.Write("templates/page.html", kFrameset);
    folder.Write("templates/page.frame.top.html", "<kt:grid type=\"area\"></kt:grid>");
    EXPECT_TRUE(HtmlFrameHelper::IsFramesetFile(page));
    std::vector<CString> frames;
    HtmlFrameHelper::GetFramesOfFile(page, frames);
    ASSERT_EQ(frames.size(), 3u);

    const fs::path templates = folder.Path() / "templates";
    EXPECT_EQ(HtmlFrameHelper::GetFrameFilePath(page, frames[0]), CString((templates / "page.frame.top.html").string()));
    EXPECT_TRUE(fs::exists(HtmlFrameHelper::GetFrameFilePath(page, frames[0]).GetString()));
    // The "?x=1" query is not part of the file path.
    EXPECT_EQ(HtmlFrameHelper::GetFrameFilePath(page, frames[1]), CString((templates / "nav/menu.html").string()));
    // Backslashes become separators, ".." climbs out of templates, %20 is decoded and the fragment
    // is dropped; absolute paths and URLs come back unchanged.
    EXPECT_EQ(HtmlFrameHelper::GetFrameFilePath(page, "..\\frames\\my%20top.html#x"),
              CString((folder.Path() / "frames/my top.html").string()));
    EXPECT_EQ(HtmlFrameHelper::GetFrameFilePath(page, "/abs/top.html"), "/abs/top.html");
    EXPECT_EQ(HtmlFrameHelper::GetFrameFilePath(page, "http://host/top.html"), "http://host/top.html");

    // A missing file is reported by an exception, not by a false result.
    EXPECT_THROW(HtmlFrameHelper::IsFramesetFile(CString((folder.Path() / "missing.html").string())), Kavo::Exception);
}

/*
 * Builds a ktweb site from template files and compares the generated pages byte for byte. It
 * covers navigation, toc, overview, data and form grids, frameset pages and asset links. The
 * KtwebBuildGrids fixture adds to the site-with-design fixture one fixed page tree, one article
 * and a set of item and grid templates, all made through ktweb commands. Each test writes page
 * templates with Template, may switch a page's template with UseTemplate, runs "ktweb build --all"
 * and reads the results back. Output file names are chosen by ktweb, so FileOf looks them up in
 * the "ktweb tree" listing, and Page reads a page's file.
 */
#include "Support/RawSqlite.h"
#include "Tools/KtwebRun.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Reads in binary mode so comparisons see the exact bytes with no line-end translation; a file
// that cannot be opened yields an empty string.
std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two trees: Main (Home > Über "uns" > Équipe, and Café) and Second (Contact). Über "uns"
// shows the article Intro; navigation, toc and overview entries have item templates of
// their own for the page itself (active), the pages above it (open) and the others.
class KtwebBuildGrids : public KtwebSiteWithDesignTest {
protected:
    // Single quotes keep $, spaces and quotes inside one shell argument, and a page is addressed
    // by its folder and page joined with $, as in Main$Home. Later commands refer to Über "uns" as
    // Ueber_uns and to the article as Intro_01. Each kind of entry template comes as plain, -on
    // and -open, which the grids choose between by the page's place in the tree.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(KtwebSiteWithDesignTest::SetUp());
        const std::string commands[] = {
            "add-style " + site + " News Title:text-singleline Body:text-multiline-relative",
            "add-folder " + site + " Main",
            "add-folder " + site + " Second",
            "add-page " + site + " Main Home",
            "add-page " + site + " 'Main$Home' 'Über \"uns\"'",
            "add-page " + site + " 'Main$Ueber_uns' Équipe",
            "add-page " + site + " Main Café",
            "add-page " + site + " Second Contact",
            "add-item " + site + " 'Main$Ueber_uns' Content Intro --style News",
            "set-item-value " + site + " Intro_01 Title 'Wir & \"ihr\"'",
            "add-item-template " + design + " nav Navigation --text '<a href=\"<kt:page-url/>\"><kt:page-name/></a>'",
            "add-item-template " + design + " nav-on Navigation --text '<b><kt:page-name/></b>'",
            "add-item-template " + design + " nav-open Navigation --text '<i><kt:page-name/></i>'",
            "add-item-template " + design + " toc Toc --text '<kt:page-name/>'",
            "add-item-template " + design + " toc-on Toc --text '[<kt:page-name/>]'",
            "add-item-template " + design + " toc-open Toc --text '+<kt:page-name/>'",
            "add-item-template " + design + " teaser Overview --text "
                                            "'<a href=\"<kt:page-url/>\"><kt:page-name/></a>: <kt:field name=\"Title\"/>'",
            "add-grid-template " + design + " Bar Navigation --start '<ul>' --end '</ul>' --row '<li>' '</li>'",
            "add-grid-template " + design + " Crumbs Navigation --separator ' / '",
            "add-grid-template " + design + " Tree Toc --start '<ul>' --end '</ul>' --row '<li>' '</li>'",
            "add-grid-template " + design + " Cards Overview --start '<div>' --end '</div>' --row '<p>' '</p>' "
                                            "--empty '<p>no pages</p>'",
        };
        // The ASSERT inside the loop ends SetUp at the first failing command and names it, so no
        // test runs on a half-made site.
        for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
    }

    // Overwrites a file in the design's templates folder; the stream is a temporary, so the file
    // is closed and complete at the end of the statement, before any build reads it.
    void Template(const std::string& name, const std::string& text) {
        std::ofstream(root("Blue/templates/" + name)) << text;
    }
    // Changes a page's Template column through ktweb's own sql command, with ShellWord keeping the
    // whole statement one shell argument.
    void UseTemplate(const std::string& objectID, const std::string& name) {
        const Result set = Ktweb("sql " + site + " " +
                                 ShellWord("UPDATE Page SET Template = '" + name + "' WHERE ObjectID = '" + objectID +
                                           "'") +
                                 " --write");
        ASSERT_EQ(set.code, 0) << set.out;
    }
    // The output file of a page as "ktweb tree" shows it, below the output folder.
    std::string FileOf(const std::string& name) {
        // The listing is searched for the name followed by " [", then for the first "-> /" after
        // that point.
        const std::string tree = Ktweb("tree " + site).out;
        const std::size_t line = tree.find(name + " [");
        const std::size_t arrow = tree.find("-> /", line);
        // arrow + 4 skips the four characters "-> /", so a line ending in "-> /a/b.html" gives
        // "a/b.html", a path relative to the output folder, up to the line end.
        return tree.substr(arrow + 4, tree.find('\n', arrow) - arrow - 4);
    }
    // FileOf's relative path is joined to MySite, the folder below which the output lies.
    std::string Page(const std::string& name) { return Slurp(root("MySite/" + FileOf(name))); }
};

// One template with six grids; each grid's inner text (Top, Crumbs, Tree...) is replaced by its
// rendering, and because every page uses this template, each output shows that page's own view of
// the tree.
TEST_F(KtwebBuildGrids, PageGridsShowTheTreeAsSeenFromEachPage) {
    Template("default.html",
             "<header><kt:grid type=\"topmenu_item\">Top<kt:param name=\"grid-template\" value=\"Bar\"/>"
             "<kt:param name=\"item-template\" value=\"nav\"/><kt:param name=\"item-template-active\" value=\"nav-on\"/>"
             "<kt:param name=\"item-template-open\" value=\"nav-open\"/></kt:grid></header>\n"
             "<nav><kt:grid type=\"path\">Crumbs<kt:param name=\"grid-template\" value=\"Crumbs\"/>"
             "<kt:param name=\"cols\" value=\"9\"/><kt:param name=\"item-template-inactive\" value=\"nav\"/>"
             "<kt:param name=\"item-template-active\" value=\"nav-on\"/></kt:grid></nav>\n"
             "<aside><kt:grid type=\"toc\">Tree<kt:param name=\"grid-template\" value=\"Tree\"/>"
             "<kt:param name=\"item-template\" value=\"toc\"/><kt:param name=\"item-template-active\" value=\"toc-on\"/>"
             "<kt:param name=\"item-template-open\" value=\"toc-open\"/></kt:grid></aside>\n"
             "<main><kt:grid type=\"overview\">Below<kt:param name=\"grid-template\" value=\"Cards\"/>"
             "<kt:param name=\"item-template\" value=\"teaser\"/></kt:grid></main>\n"
             "<kt:grid type=\"menu\">Siblings<kt:param name=\"item-template\" value=\"nav\"/>"
             "<kt:param name=\"item-template-active\" value=\"nav-on\"/></kt:grid>\n"
             "<kt:grid type=\"topmenu_item\">Second top<kt:param name=\"menu-number\" value=\"2\"/></kt:grid>\n");
    const Result built = Ktweb("build " + site + " --all");
    ASSERT_EQ(built.code, 0) << built.out;
    // The teaser names the field Title, which pages without an article lack; the build must not
    // warn about it.
    EXPECT_EQ(built.out.find("no field"), std::string::npos) << "pages without an article have empty teasers";

    // Output paths are looked up first, because the links in the pages point at those generated
    // files.
    const std::string home = FileOf("Home"), ueber = FileOf("Über \"uns\""), team = FileOf("Équipe"),
                      cafe = FileOf("Café");
    // For Équipe: the top menu lists the first tree's top pages with Home open (nav-open); the
    // path runs Home / Über "uns" / Équipe, with the page itself active; the toc marks both
    // ancestors with + and the page with brackets; there are no children, so the overview shows
    // Cards' empty code; and the sibling menu holds only the active page. Page names are
    // HTML-escaped, so their quotes become &quot;.
    EXPECT_EQ(Page("Équipe"),
              "<header><ul><li><i>Home</i></li><li><a href=\"" + cafe + "\">Café</a></li></ul></header>\n"
              "<nav><a href=\"" + home + "\">Home</a> / <a href=\"" + ueber + "\">Über &quot;uns&quot;</a> / "
              "<b>Équipe</b></nav>\n"
              "<aside><ul><li>+Home<ul><li>+Über &quot;uns&quot;<ul><li>[Équipe]</li></ul></li></ul></li>"
              "<li>Café</li></ul></aside>\n"
              "<main><p>no pages</p></main>\n"
              "<b>Équipe</b>\n"
              "<a href=\"" + cafe + "\">Café</a>\n");
    // The overview shows the children with their article's fields; the page is the top
    // of its path and the active entry of its menus.
    EXPECT_EQ(Page("Home"),
              "<header><ul><li><b>Home</b></li><li><a href=\"" + cafe + "\">Café</a></li></ul></header>\n"
              "<nav><b>Home</b></nav>\n"
              "<aside><ul><li>[Home]<ul><li>Über &quot;uns&quot;<ul><li>Équipe</li></ul></li></ul></li>"
              "<li>Café</li></ul></aside>\n"
              "<main><div><p><a href=\"" + ueber + "\">Über &quot;uns&quot;</a>: Wir &amp; &quot;ihr&quot;</p>"
              "</div></main>\n"
              "<b>Home</b><a href=\"" + cafe + "\">Café</a>\n"
              "<a href=\"" + cafe + "\">Café</a>\n");
    // The other tree sees only itself.
    const std::string contact = FileOf("Contact");
    // Contact is the only page of the Second tree, so its toc and top menu show it alone and
    // active.
    EXPECT_NE(Page("Contact").find("<aside><ul><li>[Contact]</li></ul></aside>"), std::string::npos) << Page("Contact");
    EXPECT_NE(Page("Contact").find("<header><ul><li><b>Contact</b></li></ul></header>"), std::string::npos);
}

// Level 2 lists the pages below the page's top-level ancestor, so a top-level page itself gets no
// entries.
TEST_F(KtwebBuildGrids, TocLevelsAndMalformedEntryTemplates) {
    // Level 2: the children of the page's top-level ancestor. The open template is broken.
    ASSERT_EQ(Ktweb("add-item-template " + design + " toc-bad Toc --text " + ShellWord("+<kt:page-name>\n<kt:field/>"))
                  .code,
              0);
    Template("default.html", "<kt:grid type=\"toc\">Tree<kt:param name=\"level\" value=\"2\"/>"
                             "<kt:param name=\"item-template\" value=\"toc\"/>"
                             "<kt:param name=\"item-template-open\" value=\"toc-bad\"/></kt:grid>|<kt:page-name/>");
    const Result built = Ktweb("build " + site + " --all");
    // Malformed templates are reported with their line numbers, but the build does not fail.
    EXPECT_EQ(built.code, 0) << built.out;
    EXPECT_NE(built.out.find("item template 'toc-bad' (Toc):1: "), std::string::npos) << built.out;
    EXPECT_NE(built.out.find("item template 'toc-bad' (Toc):2: "), std::string::npos) << built.out;
    // The malformed elements are left out; the rest of the page is built.
    EXPECT_EQ(Page("Équipe"), "+\nÉquipe|Équipe");
    EXPECT_EQ(Page("Café"), "|Café") << "a top-level page has no level 2";
}

TEST_F(KtwebBuildGrids, DataGridShowsTheRowsOfThePagesDatabases) {
    // Café, addressed as Main$Cafe with the $ escaped for the shell, gets two database items:
    // PriceList with three rows in the Content area and Hidden with one row in the Side area.
    const std::string commands[] = {
        "add-style " + site + " Prices --database Item:text-singleline Price:text-singleline",
        "add-item " + site + " Main\\$Cafe Content PriceList --database --style Prices",
        "add-row " + site + " PriceList_01 'Item=Tea & \"cake\"' Price=3",
        "add-row " + site + " PriceList_01 'Item=<b>Crème</b>' Price=2",
        "add-row " + site + " PriceList_01 Item=Water Price=1",
        "add-item " + site + " Main\\$Cafe Side Hidden --database --style Prices",
        "add-row " + site + " Hidden_01 Item=Other Price=9",
        "add-grid-template " + design + " Prices Database --start '<table>' --end '</table>' --row '<tr>' '</tr>' "
                                 "--cell '<td>' '</td>' --empty '<p>none</p>'",
    };
    for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
    // The first grid names the Content area, the Prices grid template and a limit of two rows; the
    // second names no area and no grid template, and renders each row through the item template
    // row.
    Template("default.html", "<kt:grid type=\"data\">Rows<kt:param name=\"area-name\" value=\"Content\"/>"
                             "<kt:param name=\"grid-template\" value=\"Prices\"/>"
                             "<kt:param name=\"rows\" value=\"2\"/></kt:grid>\n"
                             "<kt:grid type=\"data\">All<kt:param name=\"item-template\" value=\"row\"/></kt:grid>");
    // The row item template only has to exist by the time of the build, so it may be added after
    // the page template.
    ASSERT_EQ(Ktweb("add-item-template " + design + " row Database --text '<td><kt:item-name/>: "
                                                    "<kt:field name=\"Item\"/></td>'")
                  .code,
              0);
    ASSERT_EQ(Ktweb("build " + site + " --all").code, 0);
    // The first grid: two rows of the Content area, each field a cell, escaped; the second:
    // every row through the row template.
    const std::string cafe = Page("Café");
    // Of PriceList's three rows, the first grid shows Crème before Tea, which is not the order in
    // which they were added, and leaves out Water; values are HTML-escaped.
    EXPECT_EQ(cafe.substr(0, cafe.find('\n')),
              "<table><tr><td>&lt;b&gt;Crème&lt;/b&gt;</td><td>2</td></tr>"
              "<tr><td>Tea &amp; &quot;cake&quot;</td><td>3</td></tr></table>")
        << cafe;
    // The second grid also takes Hidden's row from the Side area, and kt:item-name puts each row's
    // item name before its Item value.
    EXPECT_EQ(cafe.substr(cafe.find('\n') + 1),
              "<table><tr><td>Hidden: Other</td></tr><tr><td>PriceList: &lt;b&gt;Crème&lt;/b&gt;</td></tr>"
              "<tr><td>PriceList: Tea &amp; &quot;cake&quot;</td></tr><tr><td>PriceList: Water</td></tr></table>");
    // No rows: the empty code of the grid template the grid names; without one, nothing.
    EXPECT_EQ(Page("Home"), "<p>none</p>\n");
}

TEST_F(KtwebBuildGrids, FramesetPagesWriteTheirFrames) {
    // Four frames: a design template, a path leading out of the templates folder, a template that
    // does not exist, and an unquoted upper-case SRC into a subfolder.
    Template("frames.html", "<html><head><title><kt:page-name/></title></head>\n"
                            "<frameset cols=\"20%,*\"><frame name=\"nav\" src=\"nav.frame.html\">"
                            "<frame src='../outside.html'><frame src=\"missing.frame.html\">"
                            "<FRAME SRC=sub/body.html></frameset></html>\n");
    Template("nav.frame.html", "<p><kt:page-name/></p>\n<kt:grid type=\"path\">Crumbs<kt:param name=\"cols\" "
                               "value=\"9\"/></kt:grid><kt:bogus/>");
    // The subfolder must exist before Template's stream can create a file in it.
    fs::create_directories(root("Blue/templates/sub"));
    Template("sub/body.html", "<body><kt:grid type=\"overview\">Below</kt:grid></body>");
    // A real file at the frame's ../ path, to show that it is not carried into the site.
    std::ofstream(root("Blue/outside.html")) << "<p>not the design's</p>";
    Template("default.html", "<kt:page-name/>");
    // Only Über "uns" uses the frameset; the other pages keep default.html.
    ASSERT_NO_FATAL_FAILURE(UseTemplate("Main$Ueber_uns", "frames"));

    const Result built = Ktweb("build " + site + " --all");
    EXPECT_EQ(built.code, 0) << built.out;
    EXPECT_NE(built.out.find("nav.frame.html:2: "), std::string::npos) << built.out;
    // stem is the page's output path without its last extension. Frame files are named stem plus
    // the frame's path with / turned into _, so sub/body.html becomes stem.sub_body.html.
    const std::string page = FileOf("Über \"uns\""), stem = page.substr(0, page.rfind('.'));
    // Only the two frames that have templates get new src values; the ../ link, the missing frame,
    // and the quoting and case of the attributes stay as written.
    EXPECT_EQ(Page("Über \"uns\""),
              "<html><head><title>Über &quot;uns&quot;</title></head>\n"
              "<frameset cols=\"20%,*\"><frame name=\"nav\" src=\"" + stem + ".nav.frame.html\">"
              "<frame src='../outside.html'><frame src=\"missing.frame.html\">"
              "<FRAME SRC=" + stem + ".sub_body.html></frameset></html>\n");
    // The frame renders for the frameset's page: its name, then the path grid, which has no grid
    // template, as bare links to Home and to the page itself.
    EXPECT_EQ(Slurp(root("MySite/" + stem + ".nav.frame.html")),
              "<p>Über &quot;uns&quot;</p>\n<a href=\"" + FileOf("Home") + "\">Home</a><a href=\"" + page +
                  "\">Über &quot;uns&quot;</a>");
    // The overview in the subfolder's frame lists Équipe, the child of Über "uns".
    EXPECT_EQ(Slurp(root("MySite/" + stem + ".sub_body.html")),
              "<body><a href=\"" + FileOf("Équipe") + "\">Équipe</a></body>");
    // Neither the outside file nor a frame for the missing template is written.
    EXPECT_FALSE(fs::exists(root("outside.html")));
    EXPECT_FALSE(fs::exists(root("MySite/" + stem + ".missing.frame.html")));

    // Frames count as written files, and unchanged ones are not written again.
    const auto before = fs::last_write_time(root("MySite/" + stem + ".nav.frame.html"));
    const Result again = Ktweb("build " + site + " --all");
    EXPECT_NE(again.out.find("(0 written)"), std::string::npos) << again.out;
    EXPECT_EQ(fs::last_write_time(root("MySite/" + stem + ".nav.frame.html")), before);
    // The frame's path is found in the Publishing table, queried through ktweb sql.
    const Result store = Ktweb("sql " + site + " \"SELECT Path FROM Publishing WHERE Path LIKE '%frame%'\"");
    EXPECT_NE(store.out.find(stem + ".nav.frame.html"), std::string::npos) << store.out;
}

TEST_F(KtwebBuildGrids, FormsRenderElementByElementAndAssetLinksLeadToTheirFiles) {
    // Each source file holds its own relative path, so a copy shows which source it came from.
    for (const char* file : {"src/a.pdf", "src/sub/b.pdf", "src/c.tmp"}) root.Write(file, file);
    // The folder asset copies src with its subfolders but without .tmp files. The form's name
    // contains quotes and becomes Kontakt_1 in ids. The * makes Näme required, | separates list
    // and radio options, and the escaped \| reaches ktweb as a bare |. The body links to Nope,
    // which does not exist, and has a bare link followed by a period.
    const std::string commands[] = {
        "add-folder-asset " + site + " Docs " + ShellWord(root("src")) + " 'public/Docs und mehr' --subfolders "
                                     "--exclude .tmp",
        "add-form " + site + " 'Kontakt \"1\"' --email a@example.org --success oid://page/Main\\$Home "
                             "--error https://example.org/fail textbox:Näme* textarea:Nachricht "
                             "'list:Größe:S|\"L\"' radio:Farbe:rot\\|grün checkbox:Newsletter "
                             "'description:Hinweis:Bitte <nicht> spammen' separator:",
        "add-text-asset " + site + " Note 'Hello <world>'",
        "add-text-asset " + site + " Site 'https://example.org/?a=1&b=\"2\"' URL",
        "set-item-value " + site + " Intro_01 Body '<a href=\"oid://text/Note\">n</a> "
                                   "<a href=\"oid://text/Site\">s</a> <a href=\"oid://form/Kontakt_1\">f</a> "
                                   "<a href=\"oid://text/Nope\">x</a> (see oid://text/Note.) <a href=\"oid://folder/Docs\">d</a>'",
    };
    for (const std::string& command : commands) ASSERT_EQ(Ktweb(command).code, 0) << command;
    {
        // The block scope ends the RawDatabase object before the build runs.
        DataTest::RawDatabase templates(root("Blue/Template.mdb"));
        // The fixture's article template "Standard", the first row.
        templates.Exec("UPDATE ItemTemplate SET Text = '<kt:field name=\"Body\"/>' WHERE rowid = 1");
    }
    // The area grid renders the article Intro, whose template now prints only its Body; Nobody is
    // the name of no form.
    Template("default.html", "<kt:grid type=\"form\">Kontakt \"1\"</kt:grid>\n"
                             "<kt:grid type=\"area\">Content</kt:grid>\n"
                             "<kt:grid type=\"form\">Nobody</kt:grid>");
    const Result built = Ktweb("build " + site + " --all");
    // An unknown form name and a broken link are both reported, yet the build exits with 0.
    EXPECT_EQ(built.code, 0) << built.out;
    EXPECT_NE(built.out.find("default.html: form grid 'Nobody': there is no form of that name"), std::string::npos)
        << built.out;
    EXPECT_NE(built.out.find("BROKEN  oid://text/Nope (target not found)  on page 'Über \"uns\"', article 'Intro'"),
              std::string::npos)
        << built.out;

    const std::string home = FileOf("Home");
    // Element ids follow their position, Kontakt_1-1 to Kontakt_1-5. The radio group, the fourth,
    // has no id and labels itself with a span; the description and the separator have none either.
    // Option values and the description are HTML-escaped.
    const std::string elements =
        "<label for=\"Kontakt_1-1\">Näme</label> <input type=\"text\" id=\"Kontakt_1-1\" name=\"Näme\" size=\"50\" value=\"\" required>"
        "<label for=\"Kontakt_1-2\">Nachricht</label> <textarea id=\"Kontakt_1-2\" name=\"Nachricht\" cols=\"50\" rows=\"4\"></textarea>"
        "<label for=\"Kontakt_1-3\">Größe</label> <select id=\"Kontakt_1-3\" name=\"Größe\"><option>S</option>"
        "<option>&quot;L&quot;</option></select>"
        "<span>Farbe</span> <label><input type=\"radio\" name=\"Farbe\" value=\"rot\"> rot</label> "
        "<label><input type=\"radio\" name=\"Farbe\" value=\"grün\"> grün</label>"
        "<input type=\"checkbox\" id=\"Kontakt_1-5\" name=\"Newsletter\" value=\"yes\"> <label for=\"Kontakt_1-5\">Newsletter</label>"
        "<p>Bitte &lt;nicht&gt; spammen</p><hr>";
    const std::string start = "<form method=\"post\" action=\"/cgi-bin/formmail.cgi\">"
                              "<input type=\"hidden\" name=\"subject\" value=\"Message through form\">";
    const std::string end = "<input type=\"hidden\" name=\"error-url\" value=\"https://example.org/fail\">";
    // Without a grid template of the form's name the elements run together.
    const std::string page = Page("Über \"uns\"");
    // On the page, success-url holds the path of Home's output file, resolved from the oid link to
    // Main$Home.
    EXPECT_EQ(page.substr(0, page.find('\n')), start + "<input type=\"hidden\" name=\"success-url\" value=\"" + home +
                                                   "\">" + end + elements + "<input type=\"submit\"></form>");
    // The links: a text's file, the URL a link text holds, the form's own page, a folder's
    // destination; punctuation after a link is not part of it.
    EXPECT_NE(page.find("<a href=\"texts/Note.txt\">n</a> <a href=\"https://example.org/?a=1&b=%222%22\">s</a> "
                        "<a href=\"forms/Kontakt_1.html\">f</a> <a href=\"#\">x</a> (see texts/Note.txt.) "
                        "<a href=\"public/Docs%20und%20mehr/\">d</a>"),
              std::string::npos)
        << page;
    // The text asset is written as given, with no HTML escaping.
    EXPECT_EQ(Slurp(root("MySite/texts/Note.txt")), "Hello <world>");
    // The folder's files as they lie below its source, without the excluded one.
    EXPECT_EQ(Slurp(root("MySite/public/Docs und mehr/sub/b.pdf")), "src/sub/b.pdf");
    EXPECT_TRUE(fs::exists(root("MySite/public/Docs und mehr/a.pdf")));
    EXPECT_FALSE(fs::exists(root("MySite/public/Docs und mehr/c.tmp")));
    const std::string form = Slurp(root("MySite/forms/Kontakt_1.html"));
    EXPECT_NE(form.find("<title>Kontakt &quot;1&quot;</title>"), std::string::npos) << form;
    // The form's own page lies one level down in forms/, so its success-url begins with ../.
    EXPECT_NE(form.find("name=\"success-url\" value=\"../" + home + "\">"), std::string::npos) << form;

    // Through the grid template the form names ("Standard") and an item template per element.
    const std::string layout[] = {
        "add-grid-template " + design + " Standard Formular --start '<table>' --end '</table>' --row '<tr>' '</tr>'",
        "add-item-template " + design + " standard Formular --text "
                                        "'<th><kt:field name=\"name\"/></th><td><kt:field name=\"control\"/></td>'",
    };
    for (const std::string& command : layout) ASSERT_EQ(Ktweb(command).code, 0) << command;
    ASSERT_EQ(Ktweb("build " + site + " --all").code, 0);
    // Each row opens with the element's name cell, and its control cell still holds the label and
    // input as before.
    EXPECT_NE(Page("Home").find("<table><tr><th>Näme</th><td><label for=\"Kontakt_1-1\">Näme</label> <input type=\"text\""),
              std::string::npos)
        << Page("Home");
    // The separator has no name, so its name cell is empty and its control cell holds the bare
    // <hr>.
    EXPECT_NE(Page("Home").find("<tr><th></th><td><hr></td></tr></table><input type=\"submit\"></form>"),
              std::string::npos)
        << Page("Home");
}

TEST_F(KtwebBuildGrids, AddFormStoresNothingItCannotRead) {
    // Each command is refused with code 2 and the usage line: no name, an element without a colon,
    // an unknown element type, --email with no address, and an unknown option.
    for (const std::string& bad : {"add-form " + site, "add-form " + site + " F textbox", "add-form " + site + " F bogus:X",
                                   "add-form " + site + " F textbox:A --email", "add-form " + site + " F --fast x"}) {
        const Result refused = Ktweb(bad);
        EXPECT_EQ(refused.code, 2) << bad;
        EXPECT_NE(refused.out.find("usage: ktweb add-form DIR NAME"), std::string::npos) << refused.out;
    }
    // None of the refused commands stored a form.
    EXPECT_NE(Ktweb("assets " + site).out.find("form assets (0)"), std::string::npos);
}

} // namespace

#include "Tools/KtwebRun.h"

#include <gumbo.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The finished demo site read by a real HTML parser: every page the build wrote parses
// without errors and every internal href and src leads to a file of the site.
//
// gumbo's public interface gives its errors as a count only (their kinds are not part of
// it), so every error counts: tokenizer errors (bad character references, duplicate
// attributes, stray "<") and tree-construction errors (misnested or unclosed elements,
// text where it may not stand, a missing doctype) alike.

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Unescape(const std::string& url) {
    std::string out;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
            out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

// True for a URL that leaves the site: a scheme ("http:", "mailto:") or "//host".
bool IsExternal(const std::string& url) {
    if (url.rfind("//", 0) == 0) return true;
    std::size_t i = 0;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                              url[i] == '.'))
        ++i;
    return i > 0 && i < url.size() && url[i] == ':' && std::isalpha(static_cast<unsigned char>(url[0]));
}

void CollectLinks(const GumboNode* node, std::vector<std::string>& links) {
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
    for (const char* name : {"href", "src"})
        if (const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, name))
            links.emplace_back(attribute->value);
    const GumboVector& children = node->v.element.children;
    for (unsigned int i = 0; i < children.length; ++i)
        CollectLinks(static_cast<const GumboNode*>(children.data[i]), links);
}

// What is wrong with the page at root/relative: one line per parse error count and per
// internal reference that does not lead to a file; empty when it is sound.
std::vector<std::string> CheckPage(const fs::path& root, const std::string& relative) {
    std::vector<std::string> faults;
    const std::string text = Slurp(root / relative);
    GumboOutput* const output = gumbo_parse_with_options(&kGumboDefaultOptions, text.data(), text.size());
    if (output->errors.length > 0)
        faults.push_back(relative + ": " + std::to_string(output->errors.length) + " parse error(s)");
    std::vector<std::string> links;
    CollectLinks(output->root, links);
    gumbo_destroy_output(&kGumboDefaultOptions, output);

    const fs::path folder = (root / relative).parent_path();
    for (const std::string& link : links) {
        if (IsExternal(link)) continue;
        std::string path = link.substr(0, link.find_first_of("?#"));
        if (link.empty() || (path.empty() && link[0] == '?')) {
            faults.push_back(relative + ": empty reference \"" + link + "\"");
            continue;
        }
        if (path.empty()) continue; // "#part" of this page
        path = Unescape(path);
        const fs::path target = path[0] == '/' ? root / path.substr(1) : folder / path;
        const fs::path inside = fs::weakly_canonical(target);
        if (!fs::is_regular_file(inside) || inside.string().rfind(fs::weakly_canonical(root).string(), 0) != 0)
            faults.push_back(relative + ": \"" + link + "\" leads to no file of the site");
    }
    return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& line : lines) out << line << "\n";
    return out.str();
}

TEST(KtwebSiteHtml, TheCheckFindsParseErrorsAndReferencesThatLeadNowhere) {
    TempFolder root;
    root.Write("img/a b.png", "png");
    root.Write("sub/page.html", "x");
    const struct {
        const char* page;
        std::size_t faults;
    } cases[] = {
        {"<!DOCTYPE html><html><head><title>t</title></head><body><a href=\"sub/page.html?x=1#top\">a</a>"
         "<img src=\"img/a%20b.png\" alt=\"\"><a href=\"#top\">t</a><a href=\"https://example.org/\">e</a>"
         "<a href=\"mailto:a@b.c\">m</a></body></html>",
         0},
        {"<!DOCTYPE html><html><head><title>t</title></head><body><p><b>x</p></b></body></html>", 1},
        {"<html><head><title>t</title></head><body></body></html>", 1}, // no doctype
        {"<!DOCTYPE html><html><head><title>t</title></head><body><img src=\"\" alt=\"\">"
         "<a href=\"gone.html\">g</a><a href=\"../outside.html\">o</a><a href=\"img\">d</a></body></html>",
         4},
    };
    for (const auto& each : cases) {
        root.Write("page.html", each.page);
        EXPECT_EQ(CheckPage(root.Path(), "page.html").size(), each.faults)
            << each.page << "\n" << Joined(CheckPage(root.Path(), "page.html"));
    }
}

TEST(KtwebSiteHtml, EveryPageOfTheDemoSiteParsesAndLinksToFilesThatExist) {
    TempFolder root;
    const fs::path tool(KTWEB_TOOL_PATH);
    const std::string site = root("site");
    const Result demo = Shell("bash " + ShellWord(std::string(KTWEB_SOURCE_DIR) + "/scripts/demo.sh") + " " +
                              ShellWord(tool.parent_path().string()) + " " + ShellWord(site));
    ASSERT_EQ(demo.code, 0) << demo.out;

    // The pages the build wrote, as the publish store lists them.
    const Result listed = Ktweb("sql " + ShellWord(site) + " 'SELECT Path FROM Publishing WHERE Type = 1' --json");
    ASSERT_EQ(listed.code, 0) << listed.out;
    std::vector<std::string> pages;
    for (std::size_t at = listed.out.find("\"rows\""); (at = listed.out.find("[\"", at)) != std::string::npos;) {
        const std::size_t end = listed.out.find("\"]", at);
        pages.push_back(listed.out.substr(at + 2, end - at - 2));
        at = end;
    }
    ASSERT_GE(pages.size(), 6u) << listed.out;

    std::vector<std::string> faults;
    for (const std::string& page : pages) {
        ASSERT_TRUE(fs::is_regular_file(fs::path(site) / page)) << page;
        for (auto& fault : CheckPage(site, page)) faults.push_back(fault + "\n" + Slurp(fs::path(site) / page));
    }
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

} // namespace

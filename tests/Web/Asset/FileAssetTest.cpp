// File and folder assets on real files: measures and display, re-import that never
// touches a linked file, and the folder walk with its rules, bad rules and link cycles.
#include "Web/Asset/AssetFixture.h"

#include "Kavo/Core/StringHelper.h"
#include "Kavo/IO/IOException.h"
#include "Kavo/Text/RegularExpressions/RegularExpressionException.h"
#include "Resources/ResourceIds.h"

#include <boost/make_shared.hpp>

#include <algorithm>

using namespace AssetTest;
namespace Res = KtCommonWebTemplate::Resources;

namespace {

class FileAsset : public AssetFixture {
protected:
    // Reads the whole file as raw bytes; when the file cannot be opened the stream fails and the
    // result is an empty string.
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Stores a file asset that is marked as dynamically linked to an absolute folder. This helper
    // writes no file, so the caller places the file in that folder.
    boost::shared_ptr<WebFileAsset> Linked(const CString& fileName, const std::string& folder) {
        auto linked = Make<WebFileAsset>(fileName);
        linked->put_Filename(fileName);
        linked->put_IsDynamicallyLinked(true);
        linked->put_SourceFolderAbsolute(CString(folder));
        linked->Store();
        return linked;
    }
    // Only Value, MatchKind and RegexFlags are set; flags are passed through as text, as in the
    // "i" used for the bad rule below.
    static boost::shared_ptr<WebFolderAsset::IncludeExcludeItem> Rule(const char* value, bool regex, const char* flags = "") {
        auto item = boost::make_shared<WebFolderAsset::IncludeExcludeItem>();
        item->Value = value;
        item->MatchKind = regex ? WebFolderAsset::IncludeExcludeItem::MatchKindRegex
                                : WebFolderAsset::IncludeExcludeItem::MatchKindSubstring;
        item->RegexFlags = flags;
        return item;
    }
    // Paths are made relative to root and sorted, so the expectations do not depend on the order
    // in which the walk visits folders.
    std::vector<std::string> Walk(WebFolderAsset& folder, const std::string& root) {
        std::list<CString> list;
        Assets().GetAllDynamicFolderPathes(&folder, list, "");
        std::vector<std::string> names;
        for (const CString& path : list) names.push_back(fs::relative(path.str(), root).string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileAsset, MeasuresAndDisplay) {
    // 3000 bytes print as "2.93 kB" because 3000 / 1024 is about 2.93.
    auto file = StoredFile("report.pdf", "docs", std::string(3000, 'x'));
    EXPECT_EQ(3000, file->GetFileSize());
    EXPECT_EQ("2.93 kB", file->GetPrintableFileSize());
    EXPECT_EQ(Res::IDI_FILE_ASSET, file->GetDisplayIcon());
    EXPECT_EQ("report.pdf", Kavo::Convert::ToString(file->GetColumnDisplayText(0)));
    EXPECT_EQ("2.93 kB", Kavo::Convert::ToString(file->GetColumnDisplayText(1)));
    EXPECT_EQ(".pdf", Kavo::Convert::ToString(file->GetColumnDisplayText(2)));
    // Asking for column 3 by index and the ModifyDate column by name must give the same text.
    EXPECT_EQ(Kavo::Convert::ToString(file->GetColumnDisplayText(3)),
              Kavo::Convert::ToString(file->GetColumnDisplayText(CString("ModifyDate"))));
    EXPECT_GT(file->GetFileChangeDate().GetYear(), 2000);

    WriteFile(temp("outside/data.csv"), "1,2");
    EXPECT_EQ(Res::IDI_FILE_ASSET_DYNAMIC, Linked("data.csv", temp("outside"))->GetDisplayIcon());

    // This asset is never stored and has no file on disk, so it reports size 0, an empty date, and
    // the not-found icon and label.
    auto missing = Make<WebFileAsset>("Gone");
    missing->put_Filename("gone.zip");
    EXPECT_EQ(0, missing->GetFileSize());
    EXPECT_EQ(COleDateTime(), missing->GetFileChangeDate());
    EXPECT_EQ(Res::IDI_FILE_ASSET_NOT_FOUND, missing->GetDisplayIcon());
    EXPECT_EQ("Gone (File not found)", Kavo::Convert::ToString(missing->GetColumnDisplayText(0)));
    EXPECT_LT(missing->CompareColumn(file.get(), 0), 0) << "by file name: gone.zip before report.pdf";
}

TEST_F(FileAsset, ReImportCopiesIntoTheProjectButNeverOverALinkedFile) {
    auto file = StoredFile("report.pdf", "docs", "old");
    const std::string source = temp.Write("new/report-v2.pdf", "new content");
    // The source's content lands under the asset's own name report.pdf, not under report-v2.pdf,
    // and the source path is stored as the last import path, which reloading the asset confirms.
    file->ReImport(source.c_str());
    EXPECT_EQ("new content", Bytes(FilesFolder() + "/docs/report.pdf"));
    EXPECT_EQ(CString(source), Assets().GetFileAssetByID(file->get_ID())->get_LastImportedFilepath().GetPath());

    // A missing source throws IOException and leaves the earlier copy untouched.
    EXPECT_THROW(file->ReImport(temp("new/missing.pdf").c_str()), Kavo::IO::IOException);
    EXPECT_EQ("new content", Bytes(FilesFolder() + "/docs/report.pdf"));

    const std::string outside = temp.Write("outside/keep.pdf", "user's file");
    auto linked = Linked("keep.pdf", temp("outside"));
    // For a linked asset, ReImport neither writes to the user's file nor records a last import
    // path.
    linked->ReImport(source.c_str());
    EXPECT_EQ("user's file", Bytes(outside));
    EXPECT_TRUE(Assets().GetFileAssetByID(linked->get_ID())->get_LastImportedFilepath().IsEmpty());

    auto unsaved = Make<WebFileAsset>("new");
    unsaved->put_Filename("new.pdf");
    // An asset without an ID is not reimported, so no file appears in the files folder.
    unsaved->ReImport(source.c_str());
    EXPECT_FALSE(fs::exists(FilesFolder() + "/new.pdf"));
}

TEST_F(FileAsset, FolderWalkRulesBadRulesAndLinkCycles) {
    const std::string root = temp("sync");
    for (const char* file : {"a.pdf", "Notes.TMP", "b.txt", "sub/c.PDF", "sub/deeper/d.pdf"}) WriteFile(root + "/" + file, "x");
    // The link points from sub/up back to root; the expected list contains no paths under sub/up,
    // so the walk must not follow it into a cycle.
    fs::create_directory_symlink(root, root + "/sub/up"); // back up the tree

    WebFolderAsset folder(&web);
    folder.put_SourceFolderAbsolute(CString(root));
    folder.put_IncludeSubfolders(true);
    EXPECT_EQ((std::vector<std::string>{"Notes.TMP", "a.pdf", "b.txt", "sub/c.PDF", "sub/deeper/d.pdf"}), Walk(folder, root))
        << "each folder walked once";

    // Once any include rule exists, a file that matches none of them is dropped, as b.txt shows.
    // Matching ignores letter case: ".tmp" hits Notes.TMP and "\.pdf$" hits sub/c.PDF.
    folder.get_ExcludeItems().push_back(Rule(".tmp", false));
    folder.get_IncludeItems().push_back(Rule("\\.pdf$", true));
    folder.get_IncludeItems().push_back(Rule("notes", false));
    EXPECT_EQ((std::vector<std::string>{"a.pdf", "sub/c.PDF", "sub/deeper/d.pdf"}), Walk(folder, root))
        << "includes by regex or substring; the exclude wins over the include of notes";

    // An unterminated pattern; the walk must raise RegularExpressionException, and its message
    // must contain the pattern text.
    folder.get_IncludeItems().push_back(Rule("([A-Z", true, "i"));
    try {
        Walk(folder, root);
        ADD_FAILURE() << "a bad rule must raise";
    } catch (const Kavo::Text::RegularExpressions::RegularExpressionException& e) {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("([A-Z")) << e.what();
    }

    // A folder without "$(" is used as it stands, even a relative one.
    WebFolderAsset relative(&web);
    relative.put_SourceFolderAbsolute("relative/../folder");
    EXPECT_EQ("relative/../folder", relative.GetEffectiveSourceFolderAbsolute());
    EXPECT_EQ(Res::IDI_FOLDER_ASSET_NOT_FOUND, relative.GetDisplayIcon());
    EXPECT_EQ("(Folder 'relative/../folder' not found)", Kavo::Convert::ToString(relative.GetColumnDisplayText(0)));
    // The synced root exists, so it gets the normal folder icon and column 0 shows its path.
    EXPECT_EQ(Res::IDI_FOLDER_ASSET, folder.GetDisplayIcon());
    EXPECT_EQ(CString(root), Kavo::Convert::ToString(folder.GetColumnDisplayText(0)));
}

} // namespace

// Copying, moving and renaming on a real disk: results, refusals that leave the disk
// untouched, and unique destination names.
#include "Kavo/Core/FileHelper.h"
#include "Kavo/IO/IOFailure.h"
#include "Kavo/IO/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

using Kavo::IO::Filename;
using Kavo::IO::IOException;
namespace fs = std::filesystem;

namespace {

// Lists the names directly inside a folder, without paths. Comparing the result with an exact set
// shows that no temporary or stray entry was left behind.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The source is 3 + 200000 = 200003 bytes with a NUL as its second byte, so only a full
// byte-for-byte copy matches. Its time is moved five hours back and its permissions are narrowed,
// so that kept metadata differs from what a fresh file would get.
TEST(FileHelperTest, CopyFileKeepsContentTimeAndPermissions) {
    TempFolder tmp;
    const std::string src = tmp.Write("src.bin", std::string("a\0b", 3) + std::string(200000, 'x'));
    fs::permissions(src, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto modified = fs::last_write_time(src) - std::chrono::hours(5);
    fs::last_write_time(src, modified);
    tmp.MakeDir("out");

    // The third argument refuses an existing destination when true, as the next test shows. Here
    // the destination does not exist yet.
    FileHelper::CopyFile(src.c_str(), tmp("out/dst.bin").c_str(), true);
    EXPECT_EQ(TempFolder::Read(tmp("out/dst.bin")), TempFolder::Read(src));
    EXPECT_EQ(fs::last_write_time(tmp("out/dst.bin")), modified);
    EXPECT_EQ(fs::status(tmp("out/dst.bin")).permissions(), fs::status(src).permissions());
    EXPECT_EQ(Entries(tmp("out")), std::set<std::string>{"dst.bin"}); // no temporary left
}

TEST(FileHelperTest, CopyFileOverwritesOnlyWhenAllowed) {
    TempFolder tmp;
    const std::string src = tmp.Write("src.txt", "new");
    const std::string dst = tmp.Write("dst.txt", "old");

    // With true, an existing destination is refused. The message must name the destination, and
    // its content stays "old".
    const std::string message = IOFailure([&] { FileHelper::CopyFile(src.c_str(), dst.c_str(), true); });
    EXPECT_NE(message.find(dst), std::string::npos) << message;
    EXPECT_EQ(TempFolder::Read(dst), "old");

    FileHelper::CopyFile(src.c_str(), dst.c_str(), false);
    EXPECT_EQ(TempFolder::Read(dst), "new");

    // A copy onto its own path must not truncate the file or leave a temporary beside it.
    FileHelper::CopyFile(src.c_str(), src.c_str(), false); // onto itself: nothing changes
    EXPECT_EQ(TempFolder::Read(src), "new");
    EXPECT_EQ(Entries(tmp()), (std::set<std::string>{"dst.txt", "src.txt"}));
}

// A missing source, a missing destination folder, a folder as source and a folder as destination
// are each refused. Messages for missing paths carry the system's "No such file" text.
TEST(FileHelperTest, CopyFileRefusals) {
    TempFolder tmp;
    const std::string src = tmp.Write("src.txt", "x");
    tmp.MakeDir("dir");

    std::string message = IOFailure([&] { FileHelper::CopyFile(tmp("missing.txt").c_str(), tmp("d.txt").c_str(), false); });
    EXPECT_NE(message.find(tmp("missing.txt")), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;

    message = IOFailure([&] { FileHelper::CopyFile(src.c_str(), tmp("no/such/dir/d.txt").c_str(), false); });
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;

    EXPECT_THROW(FileHelper::CopyFile(tmp("dir").c_str(), tmp("d.txt").c_str(), false), IOException);
    EXPECT_THROW(FileHelper::CopyFile(src.c_str(), tmp("dir").c_str(), false), IOException);
    // The refused calls leave no partial d.txt and put nothing inside dir.
    EXPECT_EQ(Entries(tmp()), (std::set<std::string>{"dir", "src.txt"}));
    EXPECT_TRUE(Entries(tmp("dir")).empty());
}

// MoveFile replaces an existing destination in another folder and removes the source. It refuses a
// source that is gone, a destination that is a folder and a source that is a folder, and after all
// three refusals dst still holds "moved".
TEST(FileHelperTest, MoveFileReplacesTheDestination) {
    TempFolder tmp;
    const std::string src = tmp.Write("a/src.txt", "moved");
    const std::string dst = tmp.Write("b/dst.txt", "old");
    FileHelper::MoveFile(src.c_str(), dst.c_str());
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(TempFolder::Read(dst), "moved");

    EXPECT_THROW(FileHelper::MoveFile(src.c_str(), tmp("b/x.txt").c_str()), IOException);
    tmp.MakeDir("b/sub");
    EXPECT_THROW(FileHelper::MoveFile(dst.c_str(), tmp("b/sub").c_str()), IOException);
    EXPECT_THROW(FileHelper::MoveFile(tmp("b").c_str(), tmp("c").c_str()), IOException); // a folder
    EXPECT_EQ(TempFolder::Read(dst), "moved");
}

// rename(2) cannot move between devices, so this test needs a writable /dev/shm whose st_dev
// differs from the temporary folder's. Otherwise it skips.
TEST(FileHelperTest, MoveFileAcrossFileSystems) {
    TempFolder tmp;
    struct stat here {}, shm {};
    if (::stat(tmp().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        ::access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "needs /dev/shm on another file system";
    const std::string src = tmp.Write("src.txt", "far");
    // mkdtemp replaces the six X characters in place, which works because data() gives a writable
    // buffer.
    std::string farFolder = "/dev/shm/ktweb-test-XXXXXX";
    ASSERT_NE(::mkdtemp(farFolder.data()), nullptr);
    const std::string dst = farFolder + "/dst.txt";
    FileHelper::MoveFile(src.c_str(), dst.c_str());
    EXPECT_FALSE(fs::exists(src));
    EXPECT_EQ(TempFolder::Read(dst), "far");
    EXPECT_EQ(Entries(farFolder), std::set<std::string>{"dst.txt"});

    // And a folder the same way back.
    fs::create_directories(farFolder + "/tree/sub");
    std::ofstream(farFolder + "/tree/sub/f.txt") << "deep";
    // A whole folder tree moves back across the devices, and the source tree is gone afterwards.
    FileHelper::RenameFolder((farFolder + "/tree").c_str(), tmp("tree").c_str());
    EXPECT_EQ(TempFolder::Read(tmp("tree/sub/f.txt")), "deep");
    EXPECT_FALSE(fs::exists(farFolder + "/tree"));
    // The far folder is outside tmp, so it is removed here by hand.
    fs::remove_all(farFolder);
}

TEST(FileHelperTest, RenameFolder) {
    TempFolder tmp;
    tmp.Write("files/old/doc.pdf", "pdf");
    // Backslashes in the destination count as separators, and the missing parents new and new/2020
    // are created.
    FileHelper::RenameFolder(tmp("files/old").c_str(), tmp("files\\new\\2020").c_str()); // parents made
    EXPECT_EQ(TempFolder::Read(tmp("files/new/2020/doc.pdf")), "pdf");
    EXPECT_FALSE(fs::exists(tmp("files/old")));

    FileHelper::RenameFolder(tmp("files/new/2020").c_str(), tmp("files/new/Docs").c_str());
    // After a rename that changes only letter case, exactly one entry named "docs" must remain.
    FileHelper::RenameFolder(tmp("files/new/Docs").c_str(), tmp("files/new/docs").c_str()); // case only
    EXPECT_EQ(Entries(tmp("files/new")), std::set<std::string>{"docs"});
}

// Every refusal here must leave both folders and the file exactly as they were.
TEST(FileHelperTest, RenameFolderRefusalsLeaveTheDiskAsItWas) {
    TempFolder tmp;
    tmp.Write("a/one.txt", "1");
    tmp.Write("b/two.txt", "2");
    const std::string file = tmp.Write("file.txt", "f");

    // Renaming onto an existing folder is refused, and the message names that folder.
    const std::string message = IOFailure([&] { FileHelper::RenameFolder(tmp("a").c_str(), tmp("b").c_str()); });
    EXPECT_NE(message.find(tmp("b")), std::string::npos) << message;
    EXPECT_EQ(Entries(tmp("b")), std::set<std::string>{"two.txt"}); // never merged
    EXPECT_THROW(FileHelper::RenameFolder(tmp("missing").c_str(), tmp("c").c_str()), IOException);
    EXPECT_THROW(FileHelper::RenameFolder(file.c_str(), tmp("c").c_str()), IOException);

    // Into itself: the parents made for the move are removed again.
    EXPECT_THROW(FileHelper::RenameFolder(tmp("a").c_str(), tmp("a/x/y/z").c_str()), IOException);
    EXPECT_EQ(Entries(tmp("a")), std::set<std::string>{"one.txt"});
    // The top level holds no c, x or other leftovers from the refused calls.
    EXPECT_EQ(Entries(tmp()), (std::set<std::string>{"a", "b", "file.txt"}));
}

// GenerateUniqueDstFilePath joins the folder with the given name, or with the source's name when
// the name is empty. If the result is the source path itself or matches an existing entry ignoring
// case, it adds _NN before the extension, counting from 01. It only computes a path: the final
// Entries check shows that nothing was created.
TEST(FileHelperTest, GenerateUniqueDstFilePath) {
    TempFolder tmp;
    const std::string photo = tmp.Write("images/photo.jpg", "");
    const Filename images(tmp("images").c_str());

    // The folder of the source: the source's own name is taken.
    EXPECT_EQ(FileHelper::GenerateUniqueDstFilePath(photo.c_str(), images, "photo.jpg"), tmp("images/photo_01.jpg").c_str());
    EXPECT_EQ(FileHelper::GenerateUniqueDstFilePath(photo.c_str(), images, ""), tmp("images/photo_01.jpg").c_str());
    // Other letter case counts as taken.
    tmp.Write("images/PHOTO_01.JPG", "");
    // photo_01.jpg matches PHOTO_01.JPG ignoring case, so the count goes on to 02.
    EXPECT_EQ(FileHelper::GenerateUniqueDstFilePath(photo.c_str(), images, ""), tmp("images/photo_02.jpg").c_str());
    // Another folder or name that is free is used as it is.
    EXPECT_EQ(FileHelper::GenerateUniqueDstFilePath(photo.c_str(), tmp("other").c_str(), ""), tmp("other/photo.jpg").c_str());
    EXPECT_EQ(FileHelper::GenerateUniqueDstFilePath(photo.c_str(), images, "logo.png"), tmp("images/logo.png").c_str());
    // The source path is taken even when its file is gone.
    EXPECT_EQ(FileHelper::GenerateUniqueDstFilePath(tmp("images/gone.gif").c_str(), images, ""), tmp("images/gone_01.gif").c_str());
    // A name without extension.
    tmp.Write("images/README", "");
    EXPECT_EQ(FileHelper::GenerateUniqueDstFilePath(tmp("x/README").c_str(), images, ""), tmp("images/README_01").c_str());

    EXPECT_EQ(Entries(tmp("images")), (std::set<std::string>{"PHOTO_01.JPG", "README", "photo.jpg"}));
    // A source path ending in a separator has no file name to reuse, so the call raises.
    EXPECT_THROW(FileHelper::GenerateUniqueDstFilePath(tmp("images/").c_str(), images, ""), IOException);
}

} // namespace

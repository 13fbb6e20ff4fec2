#pragma once

// A folder seen read-only, for tests of read-only projects. As root, permissions do not
// stop writes, so the folder is shown through a read-only bind mount (in a mount
// namespace of the test process's own); otherwise its write permissions are taken away.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace DataTest {

class ReadOnlyFolder {
public:
    // Shows folder read-only at view (a path that does not exist yet). Usable() says
    // whether that worked; Reason() why not.
    ReadOnlyFolder(const std::filesystem::path& folder, const std::filesystem::path& view) : m_view(view) {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            fs::create_directory_symlink(folder, view);
            m_chmodded = folder;
            for (const auto& entry : fs::recursive_directory_iterator(folder))
                fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                                fs::perm_options::remove);
            fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                            fs::perm_options::remove);
        } else {
            static const bool ownNamespace =
                ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
            fs::create_directory(view);
            if (!ownNamespace) {
                m_reason = "no mount namespace of our own (needs CAP_SYS_ADMIN)";
                return;
            }
            if (::mount(folder.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                m_reason = "bind mount refused";
                return;
            }
            m_mounted = true;
            if (::mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
                m_reason = "read-only remount refused";
                return;
            }
        }
        if (::access(view.c_str(), W_OK) == 0) m_reason = "the folder can still be written";
    }
    ~ReadOnlyFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        if (m_mounted) ::umount2(m_view.c_str(), MNT_DETACH);
        if (!m_chmodded.empty()) {
            fs::permissions(m_chmodded, fs::perms::owner_write, fs::perm_options::add, ignored);
            for (const auto& entry : fs::recursive_directory_iterator(m_chmodded, ignored))
                fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
        }
        fs::remove(m_view, ignored);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Usable() const { return m_reason.empty(); }
    const std::string& Reason() const { return m_reason; }
    std::string Path(const std::string& relative = "") const {
        return relative.empty() ? m_view.string() : (m_view / relative).string();
    }

private:
    std::filesystem::path m_view;
    std::filesystem::path m_chmodded;
    bool m_mounted = false;
    std::string m_reason;
};

} // namespace DataTest

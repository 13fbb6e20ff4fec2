/*
 * Gives each test its own uniquely named folder under the system temporary folder, created in the
 * constructor and deleted with everything inside in the destructor. Helpers build child paths as
 * text, write files after creating their parent folders, make folders, and read a file back whole.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ktweb-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the string's writable buffer is
        // passed.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // Owner permissions are added first so that a folder a test locked does not block the
        // removal; errors are swallowed because a throw from a destructor would end the program.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The path of a child as text.
    std::string operator()(const std::string& relative = "") const {
        return relative.empty() ? m_path.string() : (m_path / relative).string();
    }
    // Writes a file (creating its folders) and returns its path.
    std::string Write(const std::string& relative, const std::string& content) const {
        std::filesystem::path file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file.string();
    }
    std::string MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(m_path / relative);
        return (m_path / relative).string();
    }
    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

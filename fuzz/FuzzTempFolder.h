#pragma once

// One temporary folder per fuzzing process, made on first use and removed at exit.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace FuzzCheck {

inline const std::filesystem::path& TempFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ktweb-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TempFolder(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace FuzzCheck

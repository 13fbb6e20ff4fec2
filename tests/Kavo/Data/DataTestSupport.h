#pragma once

#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/Schema.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace DataTest {

// A fresh folder below the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ktweb-data-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    CString File(const char* name) const { return CString((m_path / name).string()); }

private:
    std::filesystem::path m_path;
};

inline void Open(Kavo::Data::DataConnection& connection, const CString& file, const char* extra = "") {
    connection.Open(Kavo::Data::GenerateJetConnectionString(file) + extra, Kavo::Data::DataConnection::EmptyString,
                    Kavo::Data::DataConnection::EmptyString);
}

// A new, empty web.mdb in its own folder, opened.
class WebDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = folder.File("web.mdb");
        Kavo::Data::Schema::CreateWebDatabase(file);
        Open(db, file);
    }

    TempFolder folder;
    CString file;
    Kavo::Data::DataConnection db;
};

} // namespace DataTest

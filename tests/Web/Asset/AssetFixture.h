/*
 * Gives each asset test a fresh web project in a temporary folder: the constructor writes the
 * project to disk, initializes the WebProject and loads it, and the destructor closes it. Make
 * builds an unstored asset bound to that project, and the Stored helpers also store it; StoredFile
 * writes the backing file below the media files folder only after the asset has its row. CountRows
 * and ReadColumn query the project's database connection directly, so tests can check what was
 * actually persisted. Member order matters: temp comes before project and templates before web,
 * because each later member is built from the earlier one.
 */
#pragma once

// An opened empty web project for the asset tests, with helpers that store assets and
// write files into the project's media folders.
#include "Kavo/IO/TempFolder.h"
#include "Support/TestEngine.h"

#include "Common/ProjectCreation.h"
#include "Kavo/Convert.h"
#include "Kavo/Data/DataConnection.h"
#include "Kavo/Data/DataRecordset.h"
#include "Kavo/Data/SqlQuote.h"
#include "Template/TemplateProjectsManager.h"
#include "Web/WebAssetCategory.h"
#include "Web/WebAssetManager.h"
#include "Web/WebFileAsset.h"
#include "Web/WebFolderAsset.h"
#include "Web/WebFormAsset.h"
#include "Web/WebImageAsset.h"
#include "Web/WebProject.h"
#include "Web/WebTextAsset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace AssetTest {

namespace fs = std::filesystem;
using namespace Common::Webbing;

class AssetFixture : public ::testing::Test {
protected:
    // The steps run in a fixed order: the project files are created at the path, then the
    // WebProject is initialized, then it is loaded from that same path.
    AssetFixture() : project(temp("Sites/MySite")) {
        WebTest::CreateWebProject(project);
        web.Init();
        web.Load(project.c_str());
    }
    ~AssetFixture() override { web.Close(); }

    // Dereferences AssetManager without a check, so it relies on Load having set it.
    WebAssetManager& Assets() { return *web.AssetManager; }
    Kavo::Data::DataConnection& Db() { return web.Settings.get_Connection(); }
    std::string FilesFolder() const { return web.Settings.get_MediaFilesFolder().GetPath().str(); }
    std::string ImagesFolder() const { return web.Settings.get_MediaImagesFolder().GetPath().str(); }

    // The asset is bound to this project but has no database row; an empty objectID is still
    // passed to put_ObjectID.
    template <typename T> boost::shared_ptr<T> Make(const CString& name, const CString& objectID = CString()) {
        boost::shared_ptr<T> asset(new T(&web));
        asset->put_Name(name);
        asset->put_ObjectID(objectID);
        return asset;
    }
    // Store runs before the asset is returned, so callers get an asset that already has its ID and
    // row.
    template <typename T> boost::shared_ptr<T> Stored(const CString& name, const CString& objectID = CString()) {
        auto asset = Make<T>(name, objectID);
        asset->Store();
        return asset;
    }
    // A stored file asset whose file lies in folder below the files folder.
    boost::shared_ptr<WebFileAsset> StoredFile(const CString& fileName, const CString& folder,
                                               const std::string& content = "data") {
        // The row is stored before the file is written; "docs" and "report.pdf", for example, give
        // <files folder>/docs/report.pdf, and WriteFile creates the docs folder if it is missing.
        auto asset = Make<WebFileAsset>(fileName);
        asset->put_Filename(fileName);
        asset->put_SourceFolderRelative(folder);
        asset->Store();
        WriteFile((fs::path(FilesFolder()) / folder.str() / fileName.str()).string(), content);
        return asset;
    }
    boost::shared_ptr<WebAssetCategory> StoredCategory(const CString& name, WebAsset::AssetTypeEnum type) {
        boost::shared_ptr<WebAssetCategory> category(new WebAssetCategory(&web));
        category->put_Name(name);
        category->put_Type(type);
        category->Store();
        return category;
    }

    static void WriteFile(const std::string& path, const std::string& content) {
        // Every missing parent directory is created first, so callers may pass paths into folders
        // that do not exist yet.
        fs::create_directories(fs::path(path).parent_path());
        // Binary mode writes the content bytes unchanged, and any existing file at the path is
        // overwritten.
        std::ofstream(path, std::ios::binary) << content;
    }
    long CountRows(const CString& sql) {
        // Meant for SELECT COUNT(*) queries: it returns the first column of the first row as a
        // long, or 0 when the query yields no rows.
        auto rows = Db().Execute(sql);
        return rows.Eof() ? 0 : Kavo::Convert::ToLong(rows[0]);
    }
    CString ReadColumn(long id, const char* column) {
        auto rows = Db().Execute(Kavo::Data::Sql::Format("SELECT * FROM Asset WHERE ID=%d", id));
        // The marker text "<no row>" stands for a missing Asset row, so a comparison fails visibly
        // instead of reading an empty column.
        return rows.Eof() ? CString("<no row>") : rows.GetText(column);
    }

    // Declared before project and web because the constructor builds project from temp, and web is
    // given the address of templates.
    TempFolder temp;
    std::string project;
    Common::Template::TemplateProjectsManager templates;
    WebProject web{nullptr, &templates};
};

} // namespace AssetTest

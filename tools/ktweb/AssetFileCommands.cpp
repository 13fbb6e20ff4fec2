// ktweb add-image and add-file: pictures and downloadable files copied into the project's
// media folders as image and file assets.
#include "Commands.h"
#include "OpenedProject.h"

#include "Kavo/Core/FileHelper.h"
#include "Kavo/Drawing/Image/Image.h"
#include "Kavo/IO/IOException.h"
#include "Web/WebAssetManager.h"
#include "Web/WebFileAsset.h"
#include "Web/WebHelper.h"
#include "Web/WebImageAsset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using Common::Webbing::WebAssetManager;
using Common::Webbing::WebFileAsset;
using Common::Webbing::WebHelper;
using Common::Webbing::WebImageAsset;
using Common::Webbing::WebImageImportFormat;
using Kavo::IO::Filename;

namespace Ktweb {
namespace {

// Printed after every argument error by BadArguments.
constexpr const char* kAddImageUsage = "add-image DIR FILE [--width N] [--type jpg|png|webp|gif]";

// Writes the message and the usage line to stderr and returns 2, the exit code for bad arguments.
int BadArguments(const char* message) {
    std::fprintf(stderr, "ktweb add-image: %s\nusage: ktweb %s\n", message, kAddImageUsage);
    return 2;
}

// A folder of the media folder, made when missing (its real path checked first).
void EnsureMediaFolder(const WebAssetManager& assets, const Filename& folder) {
    if (!folder.DirectoryExists()) assets.GetRealMediaPath(folder, false, "create the folder").CreateDirectory(true);
}

} // namespace

// Type is the file extension without its dot, in lower case; a 0x0 size is reported as a missing
// file. For example, "photo.PNG" at 640x480 gives "size=640x480 type=png".
CString DescribeImageFile(const WebImageAsset& image) {
    CString type = Filename(image.get_Filename()).GetExt();
    type.TrimLeft('.');
    type.MakeLower();
    const CSize size = image.GetSize();
    CString text;
    if (size == CSize(0, 0)) text.Format("type=%s (file missing)", type);
    else text.Format("size=%dx%d type=%s", size.cx, size.cy, type);
    return text;
}

// argv[3] is the source file and options start at argv[4]. Inside the project change the picture
// is read first, then the destination name is chosen, the row is stored and ReImport writes the
// file. The change is committed last.
int RunAddImage(int argc, char** argv) {
    if (argc < 4) return BadArguments("DIR and FILE are needed");
    WebImageImportFormat format;
    // Used when no --type is given.
    format.DstType = WebImageImportFormat::ImageDstTypeBestWeb;
    CString type;
    for (int i = 4; i < argc; ++i) {
        // A flag with no value after it falls through to the last branch and is reported as an
        // unknown argument.
        if (std::strcmp(argv[i], "--width") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long width = std::strtol(argv[++i], &end, 10);
            // The whole value must be digits and lie between 1 and 100000 pixels.
            if (*end != '\0' || width <= 0 || width > 100000) return BadArguments("--width needs a number of pixels");
            format.SetMaxWidth = true;
            format.MaxWidth = static_cast<unsigned int>(width);
        } else if (std::strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
            type = argv[++i];
            type.MakeLower();
            if (type == "jpg") format.DstType = WebImageImportFormat::ImageDstTypeJpg;
            else if (type == "png") format.DstType = WebImageImportFormat::ImageDstTypePng;
            else if (type == "gif") format.DstType = WebImageImportFormat::ImageDstTypeGif;
            // No rule of its own: the asset's file name carries the type, Keep copies a WebP as it is.
            else if (type == "webp") format.DstType = WebImageImportFormat::ImageDstTypeKeep;
            else return BadArguments("--type is one of jpg, png, webp, gif");
        } else {
            return BadArguments((CString("unknown argument ") + argv[i]).GetString());
        }
    }
    const Filename source(argv[3]);
    return ChangeProject(argv, [&](OpenedProject& project) {
        WebAssetManager& assets = *project.web.AssetManager;
        // The picture is checked before anything is made: not a picture, too large.
        Kavo::Drawing::Image::Image picture;
        picture.Read(source);

        // For webp the wanted name is the source path with a .webp extension; otherwise the format
        // derives it from the destination type. For example, "pics/photo.png" with --type webp
        // wants "pics/photo.webp".
        Filename wanted = type == "webp" ? source.GetDriveAndDirAndName() + ".webp" : format.CalculateDestinationFilepath(source);
        const Filename folder = project.web.Settings.get_MediaImagesFolder();
        EnsureMediaFolder(assets, folder);
        // The final file comes from the wanted name inside the images folder. The row records only
        // that file's name and extension.
        const Filename file = FileHelper::GenerateUniqueDstFilePath(wanted, folder, wanted.GetNameAndExt());

        WebImageAsset image(&project.web);
        image.put_Name(source.GetName());
        image.put_Filename(file.GetNameAndExt());
        image.put_ImportFormat(format);
        image.Store();
        // ReImport and Commit share one try, so a failure in either removes the image file before
        // the error propagates.
        try {
            image.ReImport(source);
            project.Commit();
        } catch (...) {
            assets.GetImageAssetFilePath(&image).DeleteFile(); // the row goes with the transaction
            throw;
        }
        std::printf("added image asset %s [%s] file=%s %s -> %s\n", image.get_Name().GetString(),
                    image.get_ObjectID().GetString(), image.get_Filename().GetString(),
                    DescribeImageFile(image).GetString(), WebHelper::BuildObjectIDString(&image).GetString());
        return 0;
    });
}

int RunAddFile(int argc, char** argv) {
    return WithProjectChange(argc, argv, 4, 5, "add-file DIR FILE [FOLDER]", [argc, argv](OpenedProject& project) {
        WebAssetManager& assets = *project.web.AssetManager;
        const Filename source(argv[3]);
        if (!source.FileExists()) throw Kavo::IO::IOException("Cannot add the file '%s': no such file", source);
        // The folder below the files folder; "..", drives and empty parts are dropped.
        const CString typed = argc == 5 ? CString(argv[4]) : CString();
        // Turning the typed folder into a path under the files folder and back into a relative
        // folder is what normalises it. When FOLDER is absent, the typed text is empty.
        const CString relative = assets.GetFileAssetRelativeFolder(assets.GetFileAssetFilePath(typed).GetPath());
        const Filename folder = assets.GetFileAssetFilePath(relative);
        EnsureMediaFolder(assets, folder);
        // The unique destination in that folder passes through GetRealMediaPath, with "add the
        // file" as its action text.
        const Filename file = assets.GetRealMediaPath(
            FileHelper::GenerateUniqueDstFilePath(source, folder, source.GetNameAndExt()), false, "add the file");

        WebFileAsset asset(&project.web);
        asset.put_Name(source.GetName());
        asset.put_Filename(file.GetNameAndExt());
        asset.put_SourceFolderRelative(relative);
        // The relative folder is stored normalised, while Folder keeps the text as the user typed
        // it.
        asset.put_Folder(typed);
        asset.Store();
        // The file is copied only after the row is stored. If the commit fails, the copy is
        // deleted so that no file is left without its row.
        FileHelper::CopyFile(source, file, true);
        try {
            project.Commit();
        } catch (...) {
            file.DeleteFile();
            throw;
        }
        // The printed path leaves out the slash when the relative folder is empty.
        std::printf("added file asset %s [%s] file=%s%s%s (%s) -> %s\n", asset.get_Name().GetString(),
                    asset.get_ObjectID().GetString(), asset.GetPrintableRelativeFolderPath().GetString(),
                    asset.GetPrintableRelativeFolderPath().IsEmpty() ? "" : "/", asset.get_Filename().GetString(),
                    asset.GetPrintableFileSize().GetString(), WebHelper::BuildObjectIDString(&asset).GetString());
        return 0;
    });
}

} // namespace Ktweb

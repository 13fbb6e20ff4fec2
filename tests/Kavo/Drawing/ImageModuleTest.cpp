// Loading the image library's module: a missing or wrong module file is an ImageException
// naming the file and the loader's reason, never a crash.
#include "Kavo/Drawing/Image/ImageBackend.h"
#include "Kavo/Drawing/Image/ImageException.h"
#include "Kavo/IO/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using Kavo::Drawing::Image::ImageException;
using Kavo::Drawing::Image::Detail::LoadImageBackend;

TEST(ImageModuleTest, ModuleThatCannotBeLoadedRaisesImageExceptionNamingIt) {
    TempFolder folder;
    const struct {
        std::string module;
        std::string reason;
    } cases[] = {
        {folder("missing/libKtCommonWebTemplateImage.so"), "No such file"},
        {folder.Write("libNotAModule.so", "not a shared object"), "libNotAModule.so"},
        // A real library without the module's entry point.
        {"libm.so.6", "KtwebImageBackend"},
    };
    for (const auto& c : cases) {
        try {
            LoadImageBackend(c.module);
            ADD_FAILURE() << c.module << " loaded";
        } catch (const ImageException& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Cannot load the image library module '" + c.module + "': "), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

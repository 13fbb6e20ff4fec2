// The image backend on libvips, built as the module that Image loads on first use (or
// into a static library). Everything that touches libvips is here.
#include "Kavo/Drawing/Image/Image.h"
#include "Kavo/Drawing/Image/ImageBackend.h"

#include <vips/vips8>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Kavo::Drawing::Image::Detail {

struct ImageState {
    vips::VImage image;
    Kavo::IO::Filename source;
    // Load options for the source file; kept for a shrink-on-load scale.
    std::string loadOptions;
    // Still the picture as read: a scale may shrink while decoding the file.
    bool asRead = true;
    // A JPEG, which decodes at an eighth of its size for a check of its data.
    bool jpeg = false;
};

namespace {

using Kavo::IO::Filename;
using vips::VError;
using vips::VImage;

void DropWarning(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void StartLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("KtCommonWebTemplate") != 0) {
            const std::string reason = vips_error_buffer();
            vips_error_clear();
            throw ImageException("Cannot start the image library: %s", reason);
        }
        // Files are rewritten under the same name (re-import, scaling in place): a cached
        // operation would hand out the old picture. Each picture is read once anyway.
        vips_cache_set_max(0);
        // Failures reach callers as exceptions; the library's warnings (damaged tiles and
        // the like, followed by that exception) would only clutter the host's output.
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), DropWarning,
                          nullptr);
    });
}

// The text of a failure of the image library; its error buffer is emptied for the next one.
std::string Reason(const VError& error) {
    std::string text = error.what();
    vips_error_clear();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

CString LowerExt(const Filename& file) {
    CString ext = file.GetExt();
    ext.MakeLower();
    return ext;
}

// Types whose writer keeps every frame of an animation.
bool HoldsFrames(const CString& ext) { return ext == ".gif" || ext == ".webp"; }
// Types whose writer drops transparency: transparent areas are laid on white instead.
bool DropsAlpha(const CString& ext) { return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe"; }

int PageHeight(const VImage& image) {
    if (image.get_typeof(VIPS_META_PAGE_HEIGHT) == 0) return image.height();
    const int pageHeight = image.get_int(VIPS_META_PAGE_HEIGHT);
    return pageHeight > 0 && pageHeight <= image.height() && image.height() % pageHeight == 0 ? pageHeight
                                                                                            : image.height();
}

unsigned int FrameCount(const VImage& image) { return static_cast<unsigned int>(image.height() / PageHeight(image)); }

class VipsImageBackend final : public ImageBackend {
public:
    ImageState* Read(const Filename& file) override {
        StartLibrary();
        if (!file.FileExists()) throw ImageException("Cannot read the image '%s': no such file", file);
        auto data = std::make_unique<ImageState>();
        data->source = file;
        try {
            // Only the loader's sniffing of the first bytes; no pixels are decoded here.
            // "[]" keeps a file name that ends in "]" from being taken for options.
            const char* loader = vips_foreign_find_load((file.GetPath().str() + "[]").c_str());
            if (!loader) {
                vips_error_clear();
                throw ImageException("Cannot read the image '%s': the file is not a picture of a known type", file);
            }
            std::string name(loader);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            const bool animated = name.find("gif") != std::string::npos || name.find("webp") != std::string::npos;
            data->jpeg = name.find("jpeg") != std::string::npos;
            // Damaged pixel data must fail, not turn into grey rows. The options always end
            // the name, so a "[" in the file name itself is never taken for options.
            data->loadOptions = animated ? "[n=-1,fail_on=truncated]" : "[fail_on=truncated]";
            data->image = VImage::new_from_file((file.GetPath().str() + data->loadOptions).c_str(),
                                                VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
        } catch (const VError& error) {
            throw ImageException("Cannot read the image '%s': %s", file, Reason(error));
        }
        const unsigned long long pixels = static_cast<unsigned long long>(data->image.width()) *
                                          static_cast<unsigned long long>(data->image.height());
        if (pixels > Image::MaxPixels)
            throw ImageException("Cannot read the image '%s': its %d x %d pixels exceed the limit of %llu pixels",
                                 file, data->image.width(), data->image.height(), Image::MaxPixels);
        return data.release();
    }

    ImageState* Copy(const ImageState& state) override { return new ImageState(state); }
    void Destroy(ImageState* state) noexcept override { delete state; }

    const Filename& GetSourceFile(const ImageState& state) override { return state.source; }

    void Scale(ImageState& state, unsigned int width, unsigned int height) override {
        if (width == 0 && height == 0) return;
        const int boxWidth =
            width == 0 ? VIPS_MAX_COORD : static_cast<int>(std::min<unsigned int>(width, VIPS_MAX_COORD));
        const int boxHeight =
            height == 0 ? VIPS_MAX_COORD : static_cast<int>(std::min<unsigned int>(height, VIPS_MAX_COORD));
        try {
            vips::VOption* options = VImage::option()->set("height", boxHeight)->set("size", VIPS_SIZE_DOWN);
            if (state.asRead) {
                // The thumbnail hands its own setting to the loader, over that of the name.
                options->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
                const std::string name = state.source.GetPath().str() + state.loadOptions;
                state.image = VImage::thumbnail(name.c_str(), boxWidth, options);
            } else {
                state.image = state.image.thumbnail_image(boxWidth, options);
            }
        } catch (const VError& error) {
            throw ImageException("Cannot scale the image '%s': %s", state.source, Reason(error));
        }
        state.asRead = false;
    }

    void Verify(const ImageState& state) override {
        try {
            // Every pixel is read, so the decoder meets every byte of the data; a JPEG at an
            // eighth of its size, which reads all of the data but keeps little of it.
            std::string name = state.source.GetPath().str() + state.loadOptions;
            if (state.jpeg) name.insert(name.size() - 1, ",shrink=8");
            (void)VImage::new_from_file(name.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)).avg();
        } catch (const VError& error) {
            throw ImageException("The image '%s' is damaged: %s", state.source, Reason(error));
        }
    }

    void Write(const ImageState& state, const Filename& destination, const std::string& temporaryFile) override {
        const CString ext = LowerExt(destination);
        VImage out = state.image;
        try {
            if (FrameCount(out) > 1 && !HoldsFrames(ext)) {
                out = out.crop(0, 0, out.width(), PageHeight(out)).copy();
                out.remove(VIPS_META_PAGE_HEIGHT);
                out.remove(VIPS_META_N_PAGES);
            }
            if (DropsAlpha(ext) && out.has_alpha())
                out = out.flatten(VImage::option()->set("background", std::vector<double>(out.bands() - 1, 255.0)));
        } catch (const VError& error) {
            throw ImageException("Cannot write the image '%s': %s", destination, Reason(error));
        }
        try {
            out.write_to_file(temporaryFile.c_str());
        } catch (const VError& error) {
            throw ImageException("Cannot write the image '%s' (read from '%s'): %s", destination, state.source,
                                 Reason(error));
        }
    }

    unsigned int GetWidth(const ImageState& state) override { return static_cast<unsigned int>(state.image.width()); }
    unsigned int GetHeight(const ImageState& state) override {
        return static_cast<unsigned int>(PageHeight(state.image));
    }
    unsigned int GetFrameCount(const ImageState& state) override { return FrameCount(state.image); }

    std::vector<CString> GetSupportedReadableFileTypesList() override {
        StartLibrary();
        static const std::vector<CString> types = [] {
            std::set<std::string> found;
            vips_foreign_map(
                "VipsForeignLoad",
                [](void* item, void* into, void*) -> void* {
                    auto* loader = static_cast<VipsForeignClass*>(item);
                    const std::string nickname = VIPS_OBJECT_CLASS(loader)->nickname;
                    // Number tables, not pictures.
                    if (nickname == "csvload" || nickname == "matrixload" || nickname == "matload") return nullptr;
                    for (const char* const* suffix = loader->suffs; suffix && *suffix; ++suffix) {
                        std::string type = *suffix;
                        if (type.empty() || type[0] != '.' || type.find('.', 1) != std::string::npos) continue;
                        type.erase(0, 1);
                        std::transform(type.begin(), type.end(), type.begin(),
                                       [](unsigned char c) { return std::tolower(c); });
                        static_cast<std::set<std::string>*>(into)->insert(type);
                    }
                    return nullptr;
                },
                &found, nullptr);
            return std::vector<CString>(found.begin(), found.end());
        }();
        return types;
    }
};

} // namespace
} // namespace Kavo::Drawing::Image::Detail

// The module's one entry point (see ImageBackend.h); exported whatever the default.
extern "C" __attribute__((visibility("default"))) Kavo::Drawing::Image::Detail::ImageBackend* KtwebImageBackend() {
    static Kavo::Drawing::Image::Detail::VipsImageBackend backend;
    return &backend;
}

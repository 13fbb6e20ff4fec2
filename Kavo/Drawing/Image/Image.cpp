#include "Kavo/Drawing/Image/Image.h"

#include <vips/vips8>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kavo::Drawing::Image {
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

class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    ~TemporaryFile() { if (!m_path.empty()) ::unlink(m_path.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return m_path; }
    void Keep() { m_path.clear(); }

private:
    std::string m_path;
};

} // namespace

struct Image::Data {
    VImage image;
    Filename source;
    // Load options for the source file; kept for a shrink-on-load scale.
    std::string loadOptions;
    // Still the picture as read: a scale may shrink while decoding the file.
    bool asRead = true;
    // A JPEG, which decodes at an eighth of its size for a check of its data.
    bool jpeg = false;
};

Image::Image() = default;
Image::~Image() = default;
Image::Image(const Image& other) : m_data(other.m_data ? std::make_unique<Data>(*other.m_data) : nullptr) {}
Image& Image::operator=(const Image& other) {
    if (this != &other) m_data = other.m_data ? std::make_unique<Data>(*other.m_data) : nullptr;
    return *this;
}
Image::Image(Image&& other) noexcept = default;
Image& Image::operator=(Image&& other) noexcept = default;

bool Image::IsEmpty() const { return !m_data; }

const Filename& Image::GetSourceFile() const {
    static const Filename none;
    return m_data ? m_data->source : none;
}

void Image::Read(const Filename& file) {
    StartLibrary();
    if (!file.FileExists()) throw ImageException("Cannot read the image '%s': no such file", file);
    auto data = std::make_unique<Data>();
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
    const unsigned long long pixels =
        static_cast<unsigned long long>(data->image.width()) * static_cast<unsigned long long>(data->image.height());
    if (pixels > MaxPixels)
        throw ImageException("Cannot read the image '%s': its %d x %d pixels exceed the limit of %llu pixels", file,
                             data->image.width(), data->image.height(), MaxPixels);
    m_data = std::move(data);
}

void Image::Scale(unsigned int width, unsigned int height) {
    if (!m_data) throw ImageException("Cannot scale an image that has not been read");
    if (width == 0 && height == 0) return;
    const int boxWidth = width == 0 ? VIPS_MAX_COORD : static_cast<int>(std::min<unsigned int>(width, VIPS_MAX_COORD));
    const int boxHeight =
        height == 0 ? VIPS_MAX_COORD : static_cast<int>(std::min<unsigned int>(height, VIPS_MAX_COORD));
    try {
        vips::VOption* options = VImage::option()->set("height", boxHeight)->set("size", VIPS_SIZE_DOWN);
        if (m_data->asRead) {
            // The thumbnail hands its own setting to the loader, over that of the name.
            options->set("fail_on", VIPS_FAIL_ON_TRUNCATED);
            const std::string name = m_data->source.GetPath().str() + m_data->loadOptions;
            m_data->image = VImage::thumbnail(name.c_str(), boxWidth, options);
        } else {
            m_data->image = m_data->image.thumbnail_image(boxWidth, options);
        }
    } catch (const VError& error) {
        throw ImageException("Cannot scale the image '%s': %s", m_data->source, Reason(error));
    }
    m_data->asRead = false;
}

void Image::Verify() const {
    if (!m_data) throw ImageException("Cannot check an image that has not been read");
    try {
        // Every pixel is read, so the decoder meets every byte of the data; a JPEG at an
        // eighth of its size, which reads all of the data but keeps little of it.
        std::string name = m_data->source.GetPath().str() + m_data->loadOptions;
        if (m_data->jpeg) name.insert(name.size() - 1, ",shrink=8");
        (void)VImage::new_from_file(name.c_str(), VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL)).avg();
    } catch (const VError& error) {
        throw ImageException("The image '%s' is damaged: %s", m_data->source, Reason(error));
    }
}

void Image::Write(const Filename& file) const {
    if (!m_data) throw ImageException("Cannot write the image '%s': no image has been read", file);
    const CString ext = LowerExt(file);
    if (ext.IsEmpty()) throw ImageException("Cannot write the image '%s': the file name has no type", file);
    VImage out = m_data->image;
    try {
        if (GetFrameCount() > 1 && !HoldsFrames(ext)) {
            out = out.crop(0, 0, out.width(), PageHeight(out)).copy();
            out.remove(VIPS_META_PAGE_HEIGHT);
            out.remove(VIPS_META_N_PAGES);
        }
        if (DropsAlpha(ext) && out.has_alpha())
            out = out.flatten(VImage::option()->set("background", std::vector<double>(out.bands() - 1, 255.0)));
    } catch (const VError& error) {
        throw ImageException("Cannot write the image '%s': %s", file, Reason(error));
    }

    Filename folder = file.GetDriveAndDir(Filename::WithoutBackslash);
    std::string pattern = (folder.IsEmpty() ? std::string(".") : folder.GetPath().str()) + "/.ktweb-image-XXXXXX" +
                          file.GetExt().str();
    const int fd = ::mkstemps(pattern.data(), file.GetExt().GetLength());
    if (fd < 0)
        throw ImageException("Cannot write the image '%s': cannot create a temporary file beside it: %s", file,
                             std::strerror(errno));
    ::close(fd);
    TemporaryFile temporary(pattern);
    try {
        out.write_to_file(temporary.Path().c_str());
    } catch (const VError& error) {
        throw ImageException("Cannot write the image '%s' (read from '%s'): %s", file, m_data->source,
                             Reason(error));
    }
    // A new file gets the usual permissions of a published file, a replaced one keeps its own.
    struct stat existing {};
    const mode_t mode = ::stat(file.GetString(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    const int written = ::open(temporary.Path().c_str(), O_RDONLY | O_CLOEXEC);
    const bool durable = written >= 0 && ::fchmod(written, mode) == 0 && ::fsync(written) == 0;
    const int savedErrno = errno;
    if (written >= 0) ::close(written);
    if (!durable || ::rename(temporary.Path().c_str(), file.GetString()) != 0)
        throw ImageException("Cannot write the image '%s': %s", file, std::strerror(durable ? errno : savedErrno));
    temporary.Keep();
}

unsigned int Image::GetWidth() const { return m_data ? static_cast<unsigned int>(m_data->image.width()) : 0; }

unsigned int Image::GetHeight() const {
    return m_data ? static_cast<unsigned int>(PageHeight(m_data->image)) : 0;
}

unsigned int Image::GetFrameCount() const {
    if (!m_data) return 0;
    return static_cast<unsigned int>(m_data->image.height() / PageHeight(m_data->image));
}

std::vector<CString> Image::GetSupportedReadableFileTypesList() {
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
                    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
                    static_cast<std::set<std::string>*>(into)->insert(type);
                }
                return nullptr;
            },
            &found, nullptr);
        return std::vector<CString>(found.begin(), found.end());
    }();
    return types;
}

} // namespace Kavo::Drawing::Image

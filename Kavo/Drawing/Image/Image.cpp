/*
 * Connects Image to the image library backend and writes image files. Backend() supplies the
 * backend: it is built in when KTWEB_IMAGE_BUILTIN is set, and otherwise loaded once from a module
 * beside this library's file, with a load failure kept and raised again. Each Image holds a Data
 * that pairs the backend with a state that only the backend creates, copies and destroys; copying
 * an Image copies that state through the backend, and moving an Image hands it over. Write has the
 * backend fill a temporary file in the destination's folder, sets its permissions, syncs it, and
 * renames it over the destination, while TemporaryFile deletes it if any step fails.
 */
#include "Kavo/Drawing/Image/Image.h"
#include "Kavo/Drawing/Image/ImageBackend.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(KTWEB_IMAGE_BUILTIN)
// A static library holds the backend itself.
extern "C" Kavo::Drawing::Image::Detail::ImageBackend* KtwebImageBackend();
#endif

namespace Kavo::Drawing::Image {

using Detail::ImageBackend;
using Detail::ImageState;
using Kavo::IO::Filename;

namespace Detail {

ImageBackend& LoadImageBackend(const std::string& modulePath) {
    // Local: the image library's many symbols stay out of the process's global scope.
    void* module = ::dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror returns the loader's reason for the failed dlopen.
    if (!module) {
        const char* reason = ::dlerror();
        throw ImageException("Cannot load the image library module '%s': %s", modulePath,
                             reason ? reason : "unknown reason");
    }
    ::dlerror();
    // The dlerror call just before clears any earlier error, so the dlerror below reports only
    // what happened in dlsym.
    const auto entry = reinterpret_cast<ImageBackendEntry>(::dlsym(module, ImageBackendEntryName));
    if (!entry) {
        const char* reason = ::dlerror();
        const std::string text = reason ? reason : "no entry point";
        ::dlclose(module);
        throw ImageException("Cannot load the image library module '%s': %s", modulePath, text);
    }
    // The module stays loaded for the rest of the process: images refer to its code.
    return *entry();
}

} // namespace Detail

namespace {

#if !defined(KTWEB_IMAGE_BUILTIN)
// The module beside the library's own file, in the build tree as where it is installed.
std::string ModulePath() {
    Dl_info info{};
    // dladdr on a function of this library gives the path of the file it was loaded from; the
    // module name is appended to that file's folder, so "/opt/lib/libA.so" gives "/opt/lib/"
    // followed by the module name.
    if (::dladdr(reinterpret_cast<void*>(&ModulePath), &info) != 0 && info.dli_fname) {
        const std::string library = info.dli_fname;
        const std::size_t slash = library.rfind('/');
        if (slash != std::string::npos) return library.substr(0, slash + 1) + KTWEB_IMAGE_MODULE_NAME;
    }
    // A bare name, with no folder, leaves the search to dlopen's usual library path.
    return KTWEB_IMAGE_MODULE_NAME;
}
#endif

// The image library, loaded by the first operation that needs it, once per process. A
// failure to load is kept and raised again by every later call.
ImageBackend& Backend() {
#if defined(KTWEB_IMAGE_BUILTIN)
    return *KtwebImageBackend();
#else
    struct Loaded {
        ImageBackend* backend = nullptr;
        std::optional<ImageException> failure;
    };
    // The static is initialized once, under the language's thread-safe rules for local statics;
    // the exception is caught and stored, so a failed load is not retried by later calls.
    static const Loaded loaded = [] {
        Loaded result;
        try {
            result.backend = &Detail::LoadImageBackend(ModulePath());
        } catch (const ImageException& error) {
            result.failure = error;
        }
        return result;
    }();
    // backend is null only when failure was stored.
    if (!loaded.backend) throw *loaded.failure;
    return *loaded.backend;
#endif
}

// Deletes the file at its path when it goes out of scope, unless Keep was called. Write calls Keep
// after the rename, when the path no longer names a temporary file.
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

// A read picture: the backend's state, which only the backend makes, copies and frees.
struct Image::Data {
    explicit Data(ImageBackend& owner) : backend(owner) {}
    // The copy gets a new state from the backend rather than sharing the pointer, since each Data
    // destroys its own state.
    Data(const Data& other) : backend(other.backend), state(other.backend.Copy(*other.state)) {}
    Data& operator=(const Data&) = delete;
    ~Data() {
        if (state) backend.Destroy(state);
    }

    ImageBackend& backend;
    ImageState* state = nullptr;
};

Image::Image() = default;
Image::~Image() = default;
// A deep copy: the new Image owns a separate backend state, or nothing when the source is empty.
Image::Image(const Image& other) : m_data(other.m_data ? std::make_unique<Data>(*other.m_data) : nullptr) {}
Image& Image::operator=(const Image& other) {
    if (this != &other) m_data = other.m_data ? std::make_unique<Data>(*other.m_data) : nullptr;
    return *this;
}
Image::Image(Image&& other) noexcept = default;
Image& Image::operator=(Image&& other) noexcept = default;

bool Image::IsEmpty() const { return !m_data; }

const Filename& Image::GetSourceFile() const {
    // A static empty Filename lets an empty image return a reference that outlives the call.
    static const Filename none;
    return m_data ? m_data->backend.GetSourceFile(*m_data->state) : none;
}

void Image::Read(const Filename& file) {
    // The new Data is assigned to m_data only after the backend's Read succeeds, so a failed Read
    // leaves the image as it was.
    auto data = std::make_unique<Data>(Backend());
    data->state = data->backend.Read(file);
    m_data = std::move(data);
}

void Image::Scale(unsigned int width, unsigned int height) {
    if (!m_data) throw ImageException("Cannot scale an image that has not been read");
    m_data->backend.Scale(*m_data->state, width, height);
}

void Image::Verify() const {
    if (!m_data) throw ImageException("Cannot check an image that has not been read");
    m_data->backend.Verify(*m_data->state);
}

void Image::Write(const Filename& file) const {
    if (!m_data) throw ImageException("Cannot write the image '%s': no image has been read", file);
    if (file.GetExt().IsEmpty()) throw ImageException("Cannot write the image '%s': the file name has no type", file);

    Filename folder = file.GetDriveAndDir(Filename::WithoutBackslash);
    // mkstemps replaces the six X's and keeps the extension as a suffix whose length is passed;
    // for the destination "out/pic" plus its extension, the temporary file is "out/.ktweb-image-"
    // plus six random characters plus the same extension, in the same folder.
    std::string pattern = (folder.IsEmpty() ? std::string(".") : folder.GetPath().str()) + "/.ktweb-image-XXXXXX" +
                          file.GetExt().str();
    const int fd = ::mkstemps(pattern.data(), file.GetExt().GetLength());
    if (fd < 0)
        throw ImageException("Cannot write the image '%s': cannot create a temporary file beside it: %s", file,
                             std::strerror(errno));
    ::close(fd);
    TemporaryFile temporary(pattern);
    m_data->backend.Write(*m_data->state, file, temporary.Path());
    // A new file gets the usual permissions of a published file, a replaced one keeps its own.
    struct stat existing {};
    // Only the permission bits (07777) are taken from an existing destination, and 0644 is used
    // when none exists.
    const mode_t mode = ::stat(file.GetString(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    const int written = ::open(temporary.Path().c_str(), O_RDONLY | O_CLOEXEC);
    // The steps short-circuit in order, so errno holds the cause of the first step that failed.
    const bool durable = written >= 0 && ::fchmod(written, mode) == 0 && ::fsync(written) == 0;
    // errno is saved before close, which may change it.
    const int savedErrno = errno;
    if (written >= 0) ::close(written);
    // The temporary file is in the destination's folder, so rename replaces the destination in one
    // step; the message uses rename's errno when the earlier steps succeeded.
    if (!durable || ::rename(temporary.Path().c_str(), file.GetString()) != 0)
        throw ImageException("Cannot write the image '%s': %s", file, std::strerror(durable ? errno : savedErrno));
    temporary.Keep();
}

// Each getter returns 0 for an empty image without touching the backend.
unsigned int Image::GetWidth() const { return m_data ? m_data->backend.GetWidth(*m_data->state) : 0; }

unsigned int Image::GetHeight() const { return m_data ? m_data->backend.GetHeight(*m_data->state) : 0; }

unsigned int Image::GetFrameCount() const { return m_data ? m_data->backend.GetFrameCount(*m_data->state) : 0; }

// This may load the backend, and it raises the stored failure if loading failed.
std::vector<CString> Image::GetSupportedReadableFileTypesList() { return Backend().GetSupportedReadableFileTypesList(); }

} // namespace Kavo::Drawing::Image

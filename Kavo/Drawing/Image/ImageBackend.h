#pragma once

// Internal to Image: the boundary between the image class and the image library, which
// lives in a module of its own (loaded on first use) so that a process that touches no
// picture never pays for loading the library and its many dependencies. Not installed.

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/IO/Filename.h"

#include <string>
#include <vector>

namespace Kavo::Drawing::Image::Detail {

// One read picture, as the backend keeps it; only the backend knows its form.
struct ImageState;

// What Image asks of the image library. Every failure raises ImageException with the
// text Image gives its callers. States are independent: different states may be used on
// different threads at once. The backend lives as long as the process.
class KTWEB_API ImageBackend {
public:
    // Reads the header of file (see Image::Read); never returns null.
    virtual ImageState* Read(const Kavo::IO::Filename& file) = 0;
    virtual ImageState* Copy(const ImageState& state) = 0;
    virtual void Destroy(ImageState* state) noexcept = 0;

    virtual const Kavo::IO::Filename& GetSourceFile(const ImageState& state) = 0;
    virtual void Scale(ImageState& state, unsigned int width, unsigned int height) = 0;
    virtual void Verify(const ImageState& state) = 0;
    // Writes the picture into temporaryFile in the type of destination's extension; the
    // messages name destination, where the caller then renames the file.
    virtual void Write(const ImageState& state, const Kavo::IO::Filename& destination,
                       const std::string& temporaryFile) = 0;

    virtual unsigned int GetWidth(const ImageState& state) = 0;
    virtual unsigned int GetHeight(const ImageState& state) = 0;
    virtual unsigned int GetFrameCount(const ImageState& state) = 0;
    virtual std::vector<CString> GetSupportedReadableFileTypesList() = 0;

protected:
    ~ImageBackend() = default;
};

// The module's one exported function, looked up by this name.
using ImageBackendEntry = ImageBackend* (*)();
inline constexpr const char* ImageBackendEntryName = "KtwebImageBackend";

// Loads the module file at modulePath and returns its backend; raises ImageException
// naming the path and the loader's reason when the file is missing or is no such module.
// Image calls it once per process with the module beside the library.
KTWEB_API ImageBackend& LoadImageBackend(const std::string& modulePath);

} // namespace Kavo::Drawing::Image::Detail

#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"
#include "Kavo/Drawing/Image/ImageException.h"
#include "Kavo/IO/Filename.h"

#include <memory>
#include <vector>

namespace Kavo::Drawing::Image {

// A picture read from a file, optionally scaled down, and written in the type its
// destination's extension names (".jpg", ".png", ".gif", ".webp", ...).
//
// Reading is lazy: Read looks at the file's header only, so measuring a picture
// (GetWidth, GetHeight) decodes no pixels. The pixels stream from the source file when
// the picture is written, and a scale of a freshly read picture shrinks while decoding
// (a JPEG is decoded at a fraction of its size), which keeps time and memory small.
//
// Animations: every frame of an animated GIF or WebP is kept; width and height are
// those of one frame. Writing to a type that holds one frame only (JPEG, PNG, ...)
// keeps the first frame: the animation is flattened. GetFrameCount tells.
//
// Errors raise ImageException naming the file: a file that is not a picture (a
// zero-byte file included) or that no loader reads, a picture of more than MaxPixels
// pixels (refused by Read, before any decoding), damaged or truncated pixel data (found
// when the pixels are decoded, that is by Write), a destination type without a writer.
// Write puts its bytes into a temporary file beside the destination and renames it into
// place: a failed write leaves an existing destination file whole.
//
// Threading: objects are independent; different objects may be used on different
// threads at once. The image library is started once per process, on first use; it is
// loaded then, too, from the module libKtCommonWebTemplateImage.so beside this library.
class KTWEB_API Image {
public:
    // The largest picture read (all frames together): 16384 x 16384 pixels.
    static constexpr unsigned long long MaxPixels = 16384ull * 16384ull;

    Image();
    ~Image();
    Image(const Image& other);
    Image& operator=(const Image& other);
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    // Opens the picture file and reads its header (see the class comment for errors).
    void Read(const Kavo::IO::Filename& file);
    // Writes the picture in the type of the file's extension.
    void Write(const Kavo::IO::Filename& file) const;
    // Fits the picture into width x height keeping its proportions, never enlarging it.
    // A 0 leaves that dimension free (only the other limits); 0 and 0 change nothing.
    void Scale(unsigned int width, unsigned int height);

    // Decodes every pixel of the file once (shrunk while decoding where the type allows),
    // so that damaged or truncated data raises ImageException before the file is used as
    // it is, for example copied unchanged.
    void Verify() const;

    // Width and height of one frame; 0 for an empty image.
    unsigned int GetWidth() const;
    unsigned int GetHeight() const;
    // Frames of an animation; 1 for a still picture, 0 for an empty image.
    unsigned int GetFrameCount() const;
    // Nothing has been read.
    bool IsEmpty() const;
    // The file the picture was read from.
    const Kavo::IO::Filename& GetSourceFile() const;

    // The file types (lower-case extensions without the dot, sorted) that the image
    // library's loaders on this machine read by their extension.
    static std::vector<CString> GetSupportedReadableFileTypesList();

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

} // namespace Kavo::Drawing::Image

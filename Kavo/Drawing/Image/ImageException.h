#pragma once

#include "Kavo/Exception.h"

namespace Kavo::Drawing::Image {

// An image that could not be read, scaled or written. The text names the file and the
// reason (not a picture, damaged or truncated data, too many pixels, no writer for the
// type).
class KTWEB_API ImageException : public Kavo::Exception {
public:
    using Kavo::Exception::Exception;
    ~ImageException() override;
    ImageException(const ImageException&) = default;
    ImageException& operator=(const ImageException&) = default;
};

} // namespace Kavo::Drawing::Image

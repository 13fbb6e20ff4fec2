/*
 * Gives ImageException its defaulted destructor, defined here rather than inline.
 */
#include "Kavo/Drawing/Image/ImageException.h"

namespace Kavo::Drawing::Image {

ImageException::~ImageException() = default;

} // namespace Kavo::Drawing::Image

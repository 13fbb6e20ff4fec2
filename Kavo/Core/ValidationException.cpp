/*
 * Defines the defaulted destructor here, so the class's vtable is emitted in one place.
 */
#include "Kavo/Core/ValidationException.h"

ValidationException::~ValidationException() = default;

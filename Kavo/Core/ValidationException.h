#pragma once

#include "Kavo/Exception.h"

// Rejected input: the text is a string-table message explaining what to correct.
class KTWEB_API ValidationException : public Kavo::Exception {
public:
    using Kavo::Exception::Exception;
    ~ValidationException() override;
};

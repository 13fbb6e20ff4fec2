#pragma once

#include "Kavo/IO/IOException.h"

#include <gtest/gtest.h>

#include <string>

// The IOException text of a call, so a test can check it names the path and the reason;
// a call that does not throw is a test failure.
template <typename Call> std::string IOFailure(Call call) {
    try {
        call();
    } catch (const Kavo::IO::IOException& e) {
        return e.what();
    }
    ADD_FAILURE() << "no IOException";
    return {};
}

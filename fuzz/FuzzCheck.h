#pragma once

// What the fuzz targets share: property checks that stop the run with a message (libFuzzer
// then keeps the input as a crash), and the rule that the library's own exceptions are a
// valid answer to bad input.
#include "Kavo/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace FuzzCheck {

// Stops the run: a property the library promises does not hold for this input.
[[noreturn]] inline void Fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "\nPROPERTY FAILED: %s\n", what);
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void Check(bool holds, const char* what, std::string_view detail = {}) {
    if (!holds) Fail(what, detail);
}

// Runs body; an exception of the library's family (bad input refused) ends it quietly.
// Anything else thrown is a fault.
template <typename Body> bool Refusable(Body body) {
    try {
        body();
        return true;
    } catch (const Kavo::Exception&) {
        return false;
    } catch (const std::exception& e) {
        Fail("an exception outside the library's family", e.what());
    }
}

// Runs body, which must succeed: any exception is a fault, reported with its message.
template <typename Body> void MustSucceed(Body body, const char* what, std::string_view detail = {}) {
    try {
        body();
    } catch (const std::exception& e) {
        Fail(what, std::string(e.what()) + "\n" + std::string(detail));
    }
}

} // namespace FuzzCheck

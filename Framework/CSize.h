#pragma once

// A width and a height (pixels, usually). Value type.
class CSize {
public:
    constexpr CSize() = default;
    constexpr CSize(int width, int height) : cx(width), cy(height) {}

    friend constexpr bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
    friend constexpr bool operator!=(const CSize& a, const CSize& b) { return !(a == b); }

    int cx = 0;
    int cy = 0;
};

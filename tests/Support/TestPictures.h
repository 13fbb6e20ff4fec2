#pragma once

// Real picture files for tests: a PPM written byte by byte, turned into any type the
// image class writes.
#include "Kavo/Drawing/Image/Image.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace TestPictures {

// A colour gradient of width x height pixels as a binary PPM file.
inline std::string WritePpm(const std::string& path, unsigned int width, unsigned int height) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (unsigned int y = 0; y < height; ++y)
        for (unsigned int x = 0; x < width; ++x) {
            const char pixel[3] = {static_cast<char>(x * 255 / (width ? width : 1)),
                                   static_cast<char>(y * 255 / (height ? height : 1)), static_cast<char>(0x80)};
            out.write(pixel, 3);
        }
    return path;
}

// A picture of width x height in the type of path's extension (".jpg", ".png", ".gif", ...).
inline std::string Write(const std::string& path, unsigned int width, unsigned int height) {
    const std::string ppm = path + ".source.ppm";
    WritePpm(ppm, width, height);
    Kavo::Drawing::Image::Image image;
    image.Read(ppm.c_str());
    image.Write(path.c_str());
    std::filesystem::remove(ppm);
    return path;
}

} // namespace TestPictures

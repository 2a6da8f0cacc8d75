// PNG files read with libpng, as an independent decoder of what the
// program writes and of screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;   // 0xRRGGBB, row by row
};

// Reads an 8-bit RGB, RGBA, grey or palette PNG; false (and `error` set)
// when the file is missing or not such a PNG.
bool board_png_read(const std::string &path, RgbImage *image, std::string *error);

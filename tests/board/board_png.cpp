// PNG reading through libpng.
#include "board_png.h"

#include <cstdio>
#include <png.h>

// Decodes in libpng's two steps, header then pixels, and fills `image` only after both succeed, so
// a failed read leaves it untouched.
bool board_png_read(const std::string &path, RgbImage *image, std::string *error)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *error = path + ": " + png.message;
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which computes the buffer size from it; libpng converts
    // other colour types to these three bytes.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        *error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    image->width = int(png.width);
    image->height = int(png.height);
    image->pixels.resize(size_t(png.width) * png.height);
    // Bytes 0x12, 0x34, 0x56 become 0x123456.
    for (size_t i = 0; i < image->pixels.size(); i++)
        image->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

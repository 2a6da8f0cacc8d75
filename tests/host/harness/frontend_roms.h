// The ROM images of the front-end harness's games: each file is a fixed
// pattern of a seed and a length, so that tests can write the same bytes the
// harness's ROM lists describe. The CRCs were computed independently
// (python's zlib.crc32) and are checked against the written files.
#pragma once

#include <string>

inline std::string frontend_rom_image(int seed, unsigned length)
{
    std::string data(length, '\0');
    for (unsigned i = 0; i < length; i++)
        data[i] = (char)(((i * 31 + seed * 17) ^ (i >> 8)) & 0xff);
    return data;
}

struct FrontendRomImage {
    int seed;
    unsigned length;
    unsigned crc;
};

constexpr FrontendRomImage frontend_images[] = {
    {0, 0, 0},
    {1, 0x400, 0x7143a33c}, {2, 0x400, 0x2825c8d6}, {3, 0x100, 0xaa269a87},
    {4, 0x100, 0x7f673636}, {5, 0x400, 0x49ead16d}, {6, 0x100, 0x0db6440c},
    {7, 0x400, 0x5a984369}, {8, 0x200, 0x2fcdf60c}, {9, 0x200, 0x335c952e},
    {10, 0x200, 0x7e4c28dd},
};

constexpr unsigned frontend_crc(int seed)
{
    return frontend_images[seed].crc;
}

// The board test set's generator.
//   make_testset data DIR                 writes the assembler include files
//                                         and the data the programs include
//   make_testset roms DIR z80 sub main    lays the ROM set out in DIR/gradius2
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "testset_data.h"

// Writes the board test set to disk in two passes. The data pass saves the constants and binary
// data that the programs are assembled from, and the roms pass reads the three assembled images
// back and saves the finished ROM files. Both passes go through one writer, and the first failure
// ends the run with exit code 1.
static bool write_file(const std::string &path, const void *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    // The result of fclose counts too, since buffered bytes may reach the disk only at that point.
    if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
        fprintf(stderr, "make_testset: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

static bool read_file(const char *path, std::vector<uint8_t> *out)
{
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "make_testset: cannot read %s\n", path);
        return false;
    }
    unsigned char buf[4096];
    size_t n;
    // Appends to the vector without clearing it, so callers pass an empty one.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    fclose(f);
    return true;
}

int main(int argc, char **argv)
{
    if (argc == 3 && !strcmp(argv[1], "data")) {
        std::string dir = argv[2];
        std::string m68k = testset::m68k_include(), z80 = testset::z80_include();
        std::vector<uint8_t> main_data = testset::main_data(), sub_data = testset::sub_data();
        return write_file(dir + "/testset.inc", m68k.data(), m68k.size()) &&
                       write_file(dir + "/testset_z80.inc", z80.data(), z80.size()) &&
                       write_file(dir + "/main_data.bin", main_data.data(), main_data.size()) &&
                       write_file(dir + "/sub_data.bin", sub_data.data(), sub_data.size())
                   ? 0
                   : 1;
    }
    if (argc == 6 && !strcmp(argv[1], "roms")) {
        std::vector<uint8_t> z80, sub, main;
        // The order is Z80, sub, main. All three are read before a directory is made.
        if (!read_file(argv[3], &z80) || !read_file(argv[4], &sub) || !read_file(argv[5], &main))
            return 1;
        std::string dir = std::string(argv[2]) + "/gradius2";
        // The results are ignored so that existing folders are accepted; a folder that could not
        // be made shows up when write_file fails.
        mkdir(argv[2], 0777);
        mkdir(dir.c_str(), 0777);
        for (const testset::RomFile &f : testset::rom_set(z80, sub, main))
            if (!write_file(dir + "/" + f.name, f.data.data(), f.data.size()))
                return 1;
        return 0;
    }
    fprintf(stderr, "usage: make_testset data DIR | make_testset roms DIR z80.bin sub.bin main.bin\n");
    return 2;
}

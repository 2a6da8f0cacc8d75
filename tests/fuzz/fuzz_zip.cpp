// Fuzz target: a zip archive's end record, central directory and members.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "formats/zip.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // the reader works on paths: the input becomes a file
    static std::string path = "/tmp/zyla-fuzz-zip-" + std::to_string(getpid()) + ".zip";
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    // console errors are expected; keep them off the terminal
    FILE *out = freopen("/dev/null", "w", stdout);
    (void)out;

    ZipArchive *zip = zip_open(path.c_str());
    if (zip) {
        int members = 0;
        while (ZipEntry *e = zip_read_next_entry(zip)) {
            if (++members > 64)
                break;
            if (e->uncompressed_size <= (1u << 20)) {
                void *buffer = malloc(e->uncompressed_size + 1);
                zip_read_uncompressed(zip, e, buffer);
                free(buffer);
            }
            if (e->compressed_size <= (1u << 20)) {
                void *buffer = malloc(e->compressed_size + 1);
                zip_read_raw(zip, e, buffer);
                free(buffer);
            }
        }
        zip_close(zip);
    }
    // the file layer's path: members by name and by CRC through the cache
    UINT8 *buffer = nullptr;
    UINT32 length = 0;
    if (load_zipped_file(path.c_str(), "x", &buffer, &length) == 0)
        guarded_free(buffer);
    UINT32 crc = 0x12345678;
    zip_crc_and_length(path.c_str(), "12345678", &length, &crc);
    zip_cache_clear();
    remove(path.c_str());
    return 0;
}

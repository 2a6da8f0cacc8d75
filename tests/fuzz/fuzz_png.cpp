// Fuzz target: PNG chunks, header, palette, inflated rows and filters.
#include "formats/png.h"
#include "fuzz_memfile.h"

// With unpack 0 the info is neither unpacked nor freed here, whatever the reader returns; with 1
// both steps still need a nonzero return.
static void read_png(const uint8_t *data, size_t size, int (*reader)(OsdFile *, PngInfo *), int unpack)
{
    OsdFile file = fuzz_memory_file(data, size);
    PngInfo info;
    if (reader(&file, &info) && unpack) {
        // Type 3 is PNG's indexed colour; pens are dropped only after unpacking succeeds.
        if (info.color_type == 3 && png_unpack_pixels(&info))
            png_drop_unused_pens(&info);
        png_free_info(&info);
    }
    free(file.data);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    read_png(data, size, png_decode_stream, 1);
    read_png(data, size, png_read_screen_location, 0);
    return 0;
}

// Fuzz target: hard-disk image header, hunk map and hunks, read and written.
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/hdimage.h"

namespace {

std::vector<uint8_t> image;   // the one "file"
const size_t MAX_FILE = 8u << 20;

void *mem_open(const char *, const char *) { return &image; }
void mem_close(void *) {}
// Reads stop at the image's end and return the shorter count: with 1000 bytes held, 512 asked for
// at offset 600 gives 400.
UINT32 mem_read(void *, UINT64 offset, UINT32 count, void *buffer)
{
    if (offset >= image.size())
        return 0;
    UINT64 n = image.size() - offset < count ? image.size() - offset : count;
    memcpy(buffer, image.data() + offset, n);
    return (UINT32)n;
}
UINT32 mem_write(void *, UINT64 offset, UINT32 count, const void *data)
{
    if (offset + count > MAX_FILE)
        return 0;
    // A write past the end grows the image first; any gap before the offset is filled with zeros.
    if (offset + count > image.size())
        image.resize(offset + count);
    memcpy(image.data() + offset, data, count);
    return count;
}
const HdImageFileInterface iface = {mem_open, mem_close, mem_read, mem_write};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    hdimage_set_file_interface(&iface);
    // Set once per input, so the read-only pass and the writable pass open the same image.
    image.assign(data, data + size);
    static UINT8 buffer[16 * 512];
    for (int writeable = 0; writeable < 2; writeable++) {
        HdImage *disk = hdimage_open("disk", writeable, nullptr);
        if (!disk)
            continue;
        const HdImageHeader *h = hdimage_get_header(disk);
        // Widened before multiplying: 0x10000 hunks of 0x10000 sectors would wrap to 0 in 32 bits.
        UINT64 sectors = (UINT64)h->total_hunks * h->sectors_per_hunk;
        // a few sectors at the start, the middle and the end
        const UINT64 at[] = {0, sectors / 2, sectors > 16 ? sectors - 16 : 0};
        // 100 sectors give starts 0, 50 and 84; 10 give 0, 5 and 0, where 16-sector reads run past
        // the end.
        for (UINT64 lba : at) {
            hdimage_read_sectors(disk, (UINT32)lba, 16, buffer);
            // Writes back whatever the read left in the buffer.
            if (writeable)
                hdimage_write_sectors(disk, (UINT32)lba, 2, buffer);
        }
        hdimage_close(disk);
    }
    hdimage_close_all();
    return 0;
}

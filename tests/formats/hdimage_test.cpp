// Hard-disk images: create, compress, read and write hunk by hunk with a
// parent and a difference file; the header MD5 against md5sum; the error
// codes; damaged headers and maps.
#include "formats/hdimage.h"

#include <cstring>

#include "driver.h"
#include "format_test_util.h"
#include "formats/md5.h"
#include "host/fileio.h"
#include "zyla.h"

using namespace fmt_test;


namespace {

// File callbacks over stdio; writes can be made to fail.
int fail_writes;

void *t_open(const char *name, const char *mode)
{
    // Both spellings mean the same update mode to standard C, which needs the file to exist. Other
    // modes reach fopen unchanged, and a failed open gives NULL.
    const char *m = strcmp(mode, "rb+") == 0 ? "r+b" : mode;
    return fopen(name, m);
}
void t_close(void *f) { fclose((FILE *)f); }
UINT32 t_read(void *f, UINT64 offset, UINT32 count, void *buffer)
{
    // Seeking past the end of a file succeeds, so a damaged offset shows up as a short fread and
    // not as a failed seek.
    if (fseek((FILE *)f, (long)offset, SEEK_SET) != 0)
        return 0;
    return (UINT32)fread(buffer, 1, count, (FILE *)f);
}
UINT32 t_write(void *f, UINT64 offset, UINT32 count, const void *data)
{
    // With fail_writes set, the call reports 0 bytes written before it touches the file, which the
    // library sees as a failed write on a file that opened normally.
    if (fail_writes || fseek((FILE *)f, (long)offset, SEEK_SET) != 0)
        return 0;
    UINT32 n = (UINT32)fwrite(data, 1, count, (FILE *)f);
    // Tests read the same file through a separate stream while the image is still open, so the
    // bytes must leave the stdio buffer after each write.
    fflush((FILE *)f);
    return n;
}
const HdImageFileInterface iface = {t_open, t_close, t_read, t_write};

HdImageHeader geometry(UINT32 cyl, UINT32 heads, UINT32 sectors, UINT32 sph, UINT32 compression)
{
    // Starts from all zeros, so both MD5 fields are clear and length, version and total_hunks stay
    // 0. hdimage_create works those three out: the test of a new image reads back 76, 1 and 5.
    HdImageHeader h;
    memset(&h, 0, sizeof h);
    h.flags = HDFLAG_WRITEABLE;
    h.compression = compression;
    h.sectors_per_hunk = sph;
    h.cylinders = cyl;
    h.heads = heads;
    h.sectors = sectors;
    return h;
}

// Disk contents: runs of zeros (deflate well), text, and noise (do not).
std::vector<unsigned char> disk_data(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    // The low bit is forced on because this xorshift generator would stay at zero for ever if it
    // started there.
    UINT32 x = seed * 2654435761u | 1;
    for (size_t i = 0; i < n; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The pattern repeats every three blocks of 8192 bytes: bytes 0 to 8191 are zeros, 8192 to
        // 16383 text, 16384 to 24575 noise. A caller that needs noise must therefore ask for more
        // than 16384 bytes, and the seed affects only the noise.
        size_t block = i / 8192;
        v[i] = block % 3 == 0 ? 0 : block % 3 == 1 ? (unsigned char)("hard disk "[i % 10]) : (unsigned char)x;
    }
    return v;
}

std::string hex(const UINT8 *d, int n)
{
    std::string s;
    // Two digits and the terminator that snprintf adds.
    char b[3];
    for (int i = 0; i < n; i++) {
        snprintf(b, sizeof b, "%02x", d[i]);
        s += b;
    }
    return s;
}

// Reads eight bytes, most significant first, as the image's map entries are stored. There is no
// bounds check, so the caller needs at + 8 to lie within the file.
UINT64 be64_at(const std::vector<unsigned char> &f, size_t at)
{
    UINT64 v = 0;
    for (int i = 0; i < 8; i++)
        v = v << 8 | f[at + i];
    return v;
}

// Gives each test the stdio callbacks above and a scratch directory that is also the current
// directory. Plain names passed to the library and full names built by path() therefore reach the
// same files.
class HdImageTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        // The flag is a global that outlives a test, so a test that stops between setting and
        // clearing it must not affect the next one.
        fail_writes = 0;
        hdimage_set_file_interface(&iface);
    }
    void TearDown() override
    {
        // Closes whatever a test left open, including after a failed ASSERT, while the scratch
        // directory still exists; the base class then removes it.
        hdimage_close_all();
        ScratchTest::TearDown();
    }
    std::vector<unsigned char> read_all(HdImage *image, UINT32 sectors)
    {
        std::vector<unsigned char> out((size_t)sectors * 512);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(hdimage_read_sectors(image, 0, sectors, out.data()), sectors) << hdimage_get_last_error();
        return out;
    }
    // Compresses disk_data into name; returns the data padded to whole hunks.
    std::vector<unsigned char> make_image(const char *name, const HdImageHeader &h, size_t raw_bytes, unsigned seed)
    {
        std::vector<unsigned char> raw = disk_data(raw_bytes, seed);
        write_file(path("raw.bin"), raw);
        EXPECT_EQ(hdimage_compress("raw.bin", 0, name, &h, NULL, NULL), 0);
        UINT64 sectors = (UINT64)h.cylinders * h.heads * h.sectors;
        // Rounds up to whole hunks: 17 sectors at 4 per hunk give (17 + 3) / 4 = 5 hunks. The
        // resize below then pads with zeros, as the compressor does with a source that ends early,
        // so the result can be compared with both the image's contents and its MD5.
        UINT64 hunks = (sectors + h.sectors_per_hunk - 1) / h.sectors_per_hunk;
        raw.resize(hunks * h.sectors_per_hunk * 512, 0);
        return raw;
    }
};

}  // namespace

TEST_F(HdImageTest, Md5MatchesMd5sumAndTheRfcVectors)
{
    static const struct {
        const char *text, *digest;
    } vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &v : vectors) {
        Md5Context c;
        md5_init(&c);
        md5_update(&c, v.text, strlen(v.text));
        UINT8 d[16];
        md5_final(&c, d);
        EXPECT_EQ(hex(d, 16), v.digest) << v.text;
    }
    // Placed after the fixed vectors, so those are still checked where the tool is absent; the
    // macro returns from the test.
    FMT_REQUIRE_TOOL("md5sum");
    // Lengths around the padding edge of a 64-byte MD5 block. Padding needs one byte and an 8-byte
    // length, so 55 bytes just fit one block (55 + 1 + 8 = 64) and 56 spill into a second.
    for (size_t n : {55, 56, 63, 64, 65, 1000, 100000}) {
        std::vector<unsigned char> data = disk_data(n, (unsigned)n);
        write_file(path("m.bin"), data);
        // The cut keeps the 32 digits and the newline, which is why the comparison below adds
        // "\n".
        ASSERT_EQ(run("md5sum m.bin | cut -c1-32 > m.txt"), 0);
        Md5Context c;
        md5_init(&c);
        // fed in uneven pieces
        for (size_t at = 0; at < n;) {
            // Pieces run from 1 to 97 bytes: 1 at offset 0, 2 at 1, 4 at 3, 8 at 7. They are never
            // empty, so the loop ends, and they cross block edges at varying places.
            size_t piece = std::min<size_t>(n - at, 1 + at % 97);
            md5_update(&c, data.data() + at, piece);
            at += piece;
        }
        UINT8 d[16];
        md5_final(&c, d);
        EXPECT_EQ(hex(d, 16) + "\n", read_text(path("m.txt"))) << n;
    }
}

TEST_F(HdImageTest, NewImageHasItsHunksAndFileSize)
{
    HdImageHeader h = geometry(1, 1, 17, 4, HDCOMPRESSION_ZLIB);
    ASSERT_EQ(hdimage_create("new.chd", &h), 0);
    std::vector<unsigned char> f = read_file(path("new.chd"));
    // Header of 76 bytes, 5 map entries of 8 bytes and an 8-byte end marker, which so begins at 76
    // + 40 = 116. No hunk data is stored yet.
    EXPECT_EQ(f.size(), 76u + 40u + 8u);
    EXPECT_EQ(memcmp(f.data(), "ZComprHD", 8), 0);
    EXPECT_EQ(memcmp(f.data() + 116, "EndOfLis", 8), 0);
    HdImage *image = hdimage_open("new.chd", 0, NULL);
    ASSERT_NE(image, nullptr);
    const HdImageHeader *got = hdimage_get_header(image);
    EXPECT_EQ(got->total_hunks, 5u);
    EXPECT_EQ(got->length, 76u);
    EXPECT_EQ(got->version, 1u);
    UINT8 sector[512];
    // The hunk has no map entry and there is no parent to supply it, so the read fails instead of
    // returning zeros.
    EXPECT_EQ(hdimage_read_sectors(image, 0, 1, sector), 0u);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_INVALID_PARAMETER);
    // Sector 20 is the first one past the 5 hunks of 4 sectors.
    EXPECT_EQ(hdimage_read_sectors(image, 20, 1, sector), 0u);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_SECTOR_OUT_OF_RANGE);
}

TEST_F(HdImageTest, CompressedImageReadsBackAndItsMd5IsMd5sumOfThePaddedSource)
{
    FMT_REQUIRE_TOOL("md5sum");
    // 10 x 4 x 17 = 680 sectors, 8 per hunk: 85 hunks; the source is short
    HdImageHeader h = geometry(10, 4, 17, 8, HDCOMPRESSION_ZLIB);
    // The source stops 3000 bytes short, inside the last 4096-byte hunk, so the MD5 must also
    // cover the zeros that fill it up.
    std::vector<unsigned char> padded = make_image("disk.chd", h, 680 * 512 - 3000, 1);
    write_file(path("padded.bin"), padded);
    ASSERT_EQ(run("md5sum padded.bin | cut -c1-32 > md5.txt"), 0);
    HdImage *image = hdimage_open("disk.chd", 0, NULL);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(hex(hdimage_get_header(image)->md5, 16) + "\n", read_text(path("md5.txt")));
    EXPECT_EQ(hdimage_get_header(image)->flags & HDFLAG_WRITEABLE, (UINT32)HDFLAG_WRITEABLE);
    EXPECT_EQ(read_all(image, 680), padded);
    // every stored length is either one hunk (raw) or less (deflated)
    std::vector<unsigned char> f = read_file(path("disk.chd"));
    int raw = 0, deflated = 0;
    for (int i = 0; i < 85; i++) {
        // A map entry holds the stored length in its upper 20 bits and the file offset in the
        // lower 44.
        UINT64 e = be64_at(f, 76 + 8 * i);
        UINT32 length = (UINT32)(e >> 44);
        ASSERT_LE(length, 8u * 512);
        (length == 8 * 512 ? raw : deflated)++;
    }
    // Both kinds must occur, or the read above would have exercised only one way of storing a
    // hunk. Each 8192-byte block of disk_data fills two hunks, and the noise blocks are the ones
    // that stay raw.
    EXPECT_GT(raw, 0);
    EXPECT_GT(deflated, 0);
}

TEST_F(HdImageTest, ASourceEndingHunksEarlyGoesOnAsZeroHunks)
{
    FMT_REQUIRE_TOOL("md5sum");
    // 2 x 2 x 16 = 64 sectors, 4 per hunk: 16 hunks; the source ends in the
    // fourth, and reads of the twelve after it return nothing
    HdImageHeader h = geometry(2, 2, 16, 4, HDCOMPRESSION_ZLIB);
    // A hunk is 2048 bytes, so 3 * 2048 + 700 = 6844 bytes end 700 bytes into the fourth, and
    // make_image pads to 32768.
    std::vector<unsigned char> padded = make_image("short.chd", h, 3 * 4 * 512 + 700, 3);
    write_file(path("padded.bin"), padded);
    ASSERT_EQ(run("md5sum padded.bin | cut -c1-32 > md5.txt"), 0);
    HdImage *image = hdimage_open("short.chd", 0, NULL);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(hex(hdimage_get_header(image)->md5, 16) + "\n", read_text(path("md5.txt")));
    EXPECT_EQ(read_all(image, 64), padded);
    std::vector<unsigned char> f = read_file(path("short.chd"));
    // A zero entry would mean an absent hunk, and with no parent such a hunk cannot be read. Hunks
    // made of nothing but zeros must be stored too.
    for (int i = 0; i < 16; i++)
        EXPECT_NE(be64_at(f, 76 + 8 * i), 0u) << "hunk " << i << " is in the image";
}

TEST_F(HdImageTest, DifferenceFileOverAParent)
{
    HdImageHeader h = geometry(4, 2, 16, 4, HDCOMPRESSION_ZLIB);
    h.flags = 0;   // the parent stays read-only
    std::vector<unsigned char> data = make_image("parent.chd", h, 128 * 512, 2);
    std::vector<unsigned char> parent_file = read_file(path("parent.chd"));
    HdImage *parent = hdimage_open("parent.chd", 0, NULL);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(hdimage_open("parent.chd", 1, NULL), nullptr);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_FILE_NOT_WRITEABLE);

    HdImageHeader d = *hdimage_get_header(parent);
    d.flags = HDFLAG_HAS_PARENT | HDFLAG_WRITEABLE;
    // The parent's MD5 has to be copied before the next line clears the field it comes from. The
    // rest of the header, geometry included, carries over from the parent.
    memcpy(d.parent_md5, d.md5, 16);
    memset(d.md5, 0, 16);
    ASSERT_EQ(hdimage_create("diff.dif", &d), 0);
    HdImage *diff = hdimage_open("diff.dif", 1, parent);
    ASSERT_NE(diff, nullptr);
    // Nothing is stored in the difference file yet, so every sector here comes from the parent.
    EXPECT_EQ(read_all(diff, 128), data);

    // one sector written: the difference file holds exactly that hunk
    std::vector<unsigned char> sector(512, 0xa5);
    // Sector 13 lies in hunk 13 / 4 = 3, which covers sectors 12 to 15. The other three sectors of
    // that hunk must be filled from the parent before it is stored whole.
    EXPECT_EQ(hdimage_write_sectors(diff, 13, 1, sector.data()), 1u);
    memcpy(data.data() + 13 * 512, sector.data(), 512);
    EXPECT_EQ(read_all(diff, 128), data);
    hdimage_close(diff);
    std::vector<unsigned char> f = read_file(path("diff.dif"));
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(be64_at(f, 76 + 8 * i) != 0, i == 3) << i;
    // Byte for byte the same as before: writes through the difference file must not reach the
    // parent.
    EXPECT_EQ(read_file(path("parent.chd")), parent_file);

    // reopened, it still reads the change over the parent
    diff = hdimage_open("diff.dif", 0, parent);
    ASSERT_NE(diff, nullptr);
    EXPECT_EQ(read_all(diff, 128), data);
    hdimage_close(diff);

    // a parent of another MD5 is refused
    d.parent_md5[0] ^= 1;
    ASSERT_EQ(hdimage_create("other.dif", &d), 0);
    EXPECT_EQ(hdimage_open("other.dif", 1, parent), nullptr);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_INVALID_PARENT);
    // and the compressor leaves hunks equal to the parent's absent
    write_file(path("raw2.bin"), std::vector<unsigned char>(data.begin(), data.end()));
    HdImageHeader c = d;
    // The same XOR a second time restores the parent's real MD5, since c was copied from d after
    // the first flip.
    c.parent_md5[0] ^= 1;
    // data still carries the changed sector 13, so only hunk 3 differs from the parent and only
    // its entry may be non-zero.
    ASSERT_EQ(hdimage_compress("raw2.bin", 0, "child.chd", &c, "parent.chd", NULL), 0);
    f = read_file(path("child.chd"));
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(be64_at(f, 76 + 8 * i) != 0, i == 3) << i;
}

TEST_F(HdImageTest, HunksStoredRawOrDeflatedAndMovedWhenTheyGrow)
{
    // one sector per hunk, so that each write stores one whole hunk
    HdImageHeader h = geometry(1, 1, 8, 1, HDCOMPRESSION_ZLIB);
    h.flags = 0;
    make_image("p.chd", h, 8 * 512, 3);
    HdImage *parent = hdimage_open("p.chd", 0, NULL);
    ASSERT_NE(parent, nullptr);
    HdImageHeader d = *hdimage_get_header(parent);
    d.flags = HDFLAG_HAS_PARENT | HDFLAG_WRITEABLE;
    memcpy(d.parent_md5, d.md5, 16);
    ASSERT_EQ(hdimage_create("d.dif", &d), 0);
    HdImage *diff = hdimage_open("d.dif", 1, parent);
    ASSERT_NE(diff, nullptr);
    // Reads the file afresh on each call while diff is open, so it sees what the library has
    // written out; this relies on the flush in t_write.
    auto entry = [&](int hunk) { return be64_at(read_file(path("d.dif")), 76 + 8 * (size_t)hunk); };
    const UINT64 mask = (1ull << 44) - 1;
    // The first byte after the header, 8 map entries and the end marker: 76 + 64 + 8 = 148. The
    // first hunk stored in the new file must land here.
    const UINT64 data_start = 76 + 8 * 8 + 8;

    std::vector<unsigned char> zeros(512, 0), text(512, 'x'), noise = disk_data(3 * 8192, 9);
    // Drops the zero and text blocks, then keeps the first 512 bytes of the noise block.
    noise.erase(noise.begin(), noise.begin() + 2 * 8192);
    noise.resize(512);
    ASSERT_EQ(hdimage_write_sectors(diff, 2, 1, zeros.data()), 1u);
    UINT64 e = entry(2);
    UINT32 zeros_length = (UINT32)(e >> 44);
    EXPECT_LT(zeros_length, 512u);   // deflated
    // The smaller deflated hunk leaves its first place behind when it grows, so later offsets
    // count from data_start + zeros_length.
    EXPECT_EQ(e & mask, data_start);

    // noise does not deflate below a hunk: stored raw, moved to the end
    ASSERT_EQ(hdimage_write_sectors(diff, 2, 1, noise.data()), 1u);
    e = entry(2);
    EXPECT_EQ((UINT32)(e >> 44), 512u);
    EXPECT_EQ(e & mask, data_start + zeros_length);
    // text deflates smaller again and takes the raw hunk's place
    ASSERT_EQ(hdimage_write_sectors(diff, 2, 1, text.data()), 1u);
    e = entry(2);
    EXPECT_LT((UINT32)(e >> 44), 512u);
    EXPECT_EQ(e & mask, data_start + zeros_length);
    // The map remembers only the shorter text length, not the 512 bytes the place once held, so
    // the noise no longer fits there and is appended again.
    ASSERT_EQ(hdimage_write_sectors(diff, 2, 1, noise.data()), 1u);
    hdimage_close(diff);

    diff = hdimage_open("d.dif", 1, parent);
    ASSERT_NE(diff, nullptr);
    std::vector<unsigned char> back(512);
    ASSERT_EQ(hdimage_read_sectors(diff, 2, 1, back.data()), 1u);
    EXPECT_EQ(back, noise);
    // the last write grew past the text hunk and moved to the end again
    EXPECT_EQ(read_file(path("d.dif")).size(), data_start + zeros_length + 512 + 512);
}

TEST_F(HdImageTest, UncompressedImageWritesInPlace)
{
    HdImageHeader h = geometry(2, 1, 8, 4, HDCOMPRESSION_NONE);
    std::vector<unsigned char> data = make_image("u.chd", h, 16 * 512, 4);
    size_t size = read_file(path("u.chd")).size();
    HdImage *image = hdimage_open("u.chd", 1, NULL);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(read_all(image, 16), data);
    std::vector<unsigned char> s(512, 7);
    // Sector 5 is in the second hunk. Uncompressed hunks are all stored at full length, so the
    // rewritten one fits its old place and the file must not grow.
    ASSERT_EQ(hdimage_write_sectors(image, 5, 1, s.data()), 1u);
    memcpy(data.data() + 5 * 512, s.data(), 512);
    EXPECT_EQ(read_all(image, 16), data);
    EXPECT_EQ(read_file(path("u.chd")).size(), size);
}

TEST_F(HdImageTest, ErrorCodes)
{
    HdImageHeader h = geometry(1, 1, 8, 4, HDCOMPRESSION_ZLIB);
    ASSERT_EQ(hdimage_create("ok.chd", &h), 0);
    std::vector<unsigned char> good = read_file(path("ok.chd"));
    // Patches a copy of the good file, so each case has one kind of damage. The file is 100 bytes
    // (76 + 2 * 8 + 8), and memcpy needs at + bytes.size() to stay within that.
    auto damaged = [&](size_t at, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> f = good;
        memcpy(f.data() + at, bytes.data(), bytes.size());
        write_file(path("bad.chd"), f);
    };
    // hdimage_open reports failure as NULL and leaves the code in hdimage_get_last_error, while
    // hdimage_create and hdimage_compress return their code directly.
    auto open_error = [&](int writeable) {
        EXPECT_EQ(hdimage_open("bad.chd", writeable, NULL), nullptr);
        return hdimage_get_last_error();
    };

    damaged(0, {'X'});
    EXPECT_EQ(open_error(0), HDERR_INVALID_DATA);
    // The first letter of the end marker, which follows the two map entries.
    damaged(76 + 16, {'e'});
    EXPECT_EQ(open_error(0), HDERR_INVALID_FILE);
    // 50 bytes end inside the header; the 90 bytes tried next hold the whole header but end inside
    // the second map entry.
    write_file(path("bad.chd"), std::vector<unsigned char>(good.begin(), good.begin() + 50));
    EXPECT_EQ(open_error(0), HDERR_READ_ERROR);
    write_file(path("bad.chd"), std::vector<unsigned char>(good.begin(), good.begin() + 90));
    EXPECT_EQ(open_error(0), HDERR_READ_ERROR);
    EXPECT_EQ(hdimage_open("missing.chd", 0, NULL), nullptr);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_FILE_NOT_FOUND);
    EXPECT_EQ(hdimage_open(NULL, 0, NULL), nullptr);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_FILE_NOT_FOUND);
    EXPECT_EQ(hdimage_create(NULL, &h), HDERR_FILE_NOT_FOUND);

    // header fields an opened image must not carry
    const struct {
        size_t at;
        UINT32 value;
    } bad_fields[] = {
        {24, 0},      // sectors per hunk 0 (no division by zero)
        {24, 4096},   // more than 2047
        {20, 2},      // unknown compression
        {12, 2},      // version
        {8, 80},      // header length
        {28, 6},      // total hunks disagree with the geometry
        {32, 0},      // no cylinders
    };
    for (const auto &b : bad_fields) {
        SCOPED_TRACE(b.at);
        damaged(b.at, {(UINT8)(b.value >> 24), (UINT8)(b.value >> 16), (UINT8)(b.value >> 8), (UINT8)b.value});
        EXPECT_EQ(open_error(0), HDERR_INVALID_PARAMETER);
    }

    // a header claiming 2^32 - 1 hunks in a short file fails on the short
    // read, without allocating for the claim
    damaged(24, {0, 0, 0, 1, 0xff, 0xff, 0xff, 0xff, 0, 0, 0xff, 0xff, 0, 1, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(open_error(0), HDERR_READ_ERROR);

    // bad headers for a new image
    HdImageHeader bad = h;
    // The parent flag alone is refused; the headers of the difference tests, which are accepted,
    // also set the writeable flag and fill in parent_md5.
    bad.flags = HDFLAG_HAS_PARENT;
    EXPECT_EQ(hdimage_create("n.chd", &bad), HDERR_INVALID_PARAMETER);
    // Each case starts again from the good header, so only the field changed next can cause the
    // error.
    bad = h;
    bad.compression = 2;
    EXPECT_EQ(hdimage_create("n.chd", &bad), HDERR_INVALID_PARAMETER);
    bad = h;
    bad.sectors_per_hunk = 2048;
    EXPECT_EQ(hdimage_create("n.chd", &bad), HDERR_INVALID_PARAMETER);
    bad = h;
    bad.heads = 0;
    EXPECT_EQ(hdimage_create("n.chd", &bad), HDERR_INVALID_PARAMETER);
    // t_open does not create folders, so fopen fails here. In the next case the file opens and the
    // write fails, which has its own code.
    EXPECT_EQ(hdimage_create("no/such/dir.chd", &h), HDERR_CANT_CREATE_FILE);
    fail_writes = 1;
    EXPECT_EQ(hdimage_create("w.chd", &h), HDERR_WRITE_ERROR);
    fail_writes = 0;

    // handles without the cookie
    HdImage fake;
    memset(&fake, 0, sizeof fake);
    EXPECT_EQ(hdimage_get_header(&fake), nullptr);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_INVALID_PARAMETER);
    UINT8 sector[512] = {0};
    EXPECT_EQ(hdimage_read_sectors(&fake, 0, 1, sector), 0u);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_INVALID_PARAMETER);
    EXPECT_EQ(hdimage_open("ok.chd", 0, &fake), nullptr);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_INVALID_PARAMETER);

    // a hunk that no file holds starts as zeros when written (a new disk
    // takes writes); a sector beyond the disk is refused
    HdImage *image = hdimage_open("ok.chd", 1, NULL);
    ASSERT_NE(image, nullptr);
    memset(sector, 0x77, sizeof sector);
    // Sector 1 shares its hunk with sectors 0, 2 and 3, so sector 0 becomes readable as zeros.
    // Before the write, the hunk could not be read at all.
    EXPECT_EQ(hdimage_write_sectors(image, 1, 1, sector), 1u);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_NONE);
    UINT8 back[2 * 512];
    EXPECT_EQ(hdimage_read_sectors(image, 0, 2, back), 2u);
    EXPECT_EQ(std::vector<UINT8>(back, back + 512), std::vector<UINT8>(512, 0));
    EXPECT_EQ(std::vector<UINT8>(back + 512, back + 1024), std::vector<UINT8>(512, 0x77));
    // Sector 8 is the first beyond the disk's 8 sectors, which are numbered from 0.
    EXPECT_EQ(hdimage_write_sectors(image, 8, 1, sector), 0u);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_SECTOR_OUT_OF_RANGE);
    hdimage_close(image);

    // no interface
    hdimage_set_file_interface(NULL);
    EXPECT_EQ(hdimage_create("x.chd", &h), HDERR_NO_INTERFACE);
    EXPECT_EQ(hdimage_open("ok.chd", 0, NULL), nullptr);
    EXPECT_EQ(hdimage_get_last_error(), HDERR_NO_INTERFACE);
    // Neither name exists, yet the error is the missing interface: that check comes before any
    // file is opened.
    EXPECT_EQ(hdimage_compress("a", 0, "b", &h, NULL, NULL), HDERR_NO_INTERFACE);
    // The interface must be back before the next two calls, or they too would report that it is
    // missing.
    hdimage_set_file_interface(&iface);
    EXPECT_EQ(hdimage_compress(NULL, 0, "b", &h, NULL, NULL), HDERR_INVALID_PARAMETER);
    EXPECT_EQ(hdimage_compress("missing", 0, "b", &h, NULL, NULL), HDERR_FILE_NOT_FOUND);
}

TEST_F(HdImageTest, DamagedMapEntriesAndHunks)
{
    HdImageHeader h = geometry(1, 1, 8, 4, HDCOMPRESSION_ZLIB);
    std::vector<unsigned char> data = make_image("m.chd", h, 8 * 512, 5);
    std::vector<unsigned char> good = read_file(path("m.chd"));
    UINT64 e0 = be64_at(good, 76);
    UINT64 e0_offset = e0 & ((1ull << 44) - 1);
    // Returns a copy of the good image with one map entry replaced, written in the byte order
    // be64_at reads: i = 0 stores bits 56 to 63, i = 7 the lowest eight.
    auto with_entry = [&](int hunk, UINT64 v) {
        std::vector<unsigned char> f = good;
        for (int i = 0; i < 8; i++)
            f[76 + 8 * hunk + i] = (UINT8)(v >> (56 - 8 * i));
        return f;
    };
    struct Case {
        const char *what;
        std::vector<unsigned char> file;
        int error;
    };
    std::vector<unsigned char> corrupt = good;
    // Damages the start of hunk 0's stored bytes and leaves its map entry intact, so the data is
    // found and read but cannot be inflated.
    corrupt[e0_offset] ^= 0xff;
    corrupt[e0_offset + 1] ^= 0xff;
    // A hunk is 2048 bytes here: length 2048 takes the raw path, and 100 the deflate path. 0xfffff
    // is the largest length that 20 bits can hold, and offset 0x100000, 1 MiB, lies far past the
    // end of this small file.
    const Case cases[] = {
        // a length beyond one hunk must not be read into the one-hunk buffer
        {"length past a hunk", with_entry(0, e0_offset | (UINT64)0xfffff << 44), HDERR_DECOMPRESSION_ERROR},
        {"offset past the file", with_entry(0, 0x100000 | (UINT64)100 << 44), HDERR_READ_ERROR},
        {"corrupt deflate data", corrupt, HDERR_DECOMPRESSION_ERROR},
        {"raw hunk past the file", with_entry(0, 0x100000 | (UINT64)2048 << 44), HDERR_READ_ERROR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file(path("bad.chd"), c.file);
        HdImage *image = hdimage_open("bad.chd", 0, NULL);
        // Opening succeeds in each of these cases; the damage surfaces only when the hunk is read.
        ASSERT_NE(image, nullptr);
        std::vector<unsigned char> out(2048);
        EXPECT_EQ(hdimage_read_sectors(image, 0, 4, out.data()), 0u);
        EXPECT_EQ(hdimage_get_last_error(), c.error);
        // the other hunk still reads
        EXPECT_EQ(hdimage_read_sectors(image, 4, 4, out.data()), 4u);
        hdimage_close(image);
    }
    // compression 0 cannot decode a hunk shorter than a hunk
    std::vector<unsigned char> f = with_entry(0, e0);
    // The low byte of the compression field at offset 20, so the image now claims to be
    // uncompressed while its map is unchanged.
    f[23] = 0;
    write_file(path("bad.chd"), f);
    HdImage *image = hdimage_open("bad.chd", 0, NULL);
    ASSERT_NE(image, nullptr);
    std::vector<unsigned char> out(512);
    // Holds only if hunk 0 was stored deflated. At the full 2048 bytes it would be raw and
    // readable without a decoder.
    if ((e0 >> 44) != 2048) {
        EXPECT_EQ(hdimage_read_sectors(image, 0, 1, out.data()), 0u);
        EXPECT_EQ(hdimage_get_last_error(), HDERR_DECOMPRESSION_ERROR);
    }
}

TEST_F(HdImageTest, HunksBeyond4GiBAreReachedWhole)
{
    // an image whose only hunk lies at 5 GiB in a sparse file
    HdImageHeader h = geometry(1, 1, 1, 1, HDCOMPRESSION_NONE);
    ASSERT_EQ(hdimage_create("big.chd", &h), 0);
    // Just above what 32 bits can hold: cut to 32 bits, 5 GiB would become 1 GiB and the read
    // would miss the hunk.
    const UINT64 at = 5ull << 30;
    std::vector<unsigned char> sector = disk_data(512, 6);
    FILE *fp = fopen(path("big.chd").c_str(), "r+b");
    ASSERT_NE(fp, nullptr);
    UINT64 v = at | (UINT64)512 << 44;
    UINT8 entry[8];
    for (int i = 0; i < 8; i++)
        entry[i] = (UINT8)(v >> (56 - 8 * i));
    // Puts the entry straight into the map, whose first slot follows the 76-byte header. The
    // library itself would have placed the hunk right after the map.
    fseek(fp, 76, SEEK_SET);
    fwrite(entry, 1, 8, fp);
    if (fseek(fp, (long)at, SEEK_SET) != 0 || fwrite(sector.data(), 1, 512, fp) != 512) {
        fclose(fp);
        GTEST_SKIP() << "no sparse 5 GiB file here";
    }
    fclose(fp);
    HdImage *image = hdimage_open("big.chd", 0, NULL);
    ASSERT_NE(image, nullptr);
    std::vector<unsigned char> out(512);
    ASSERT_EQ(hdimage_read_sectors(image, 0, 1, out.data()), 1u);
    EXPECT_EQ(out, sector);
    hdimage_close(image);
    std::filesystem::remove(path("big.chd"));
}

// ---- through the game's file callbacks ------------------------------------------

namespace {

// Repeats the setup with the game's own callbacks, which turn a bare name such as "disk" into a
// file in the game's ROM folder or the diff folder. They depend on the current game, so its record
// is swapped in before they are installed.
class HdImageGameFiles : public HdImageTest {
protected:
    GameRecord game{};
    const GameRecord *saved_game = nullptr;
    void SetUp() override
    {
        HdImageTest::SetUp();
        game.name = "g";
        saved_game = Machine->gamedrv;
        Machine->gamedrv = &game;
        fileio_reset();
        hdimage_install_file_callbacks();
    }
    void TearDown() override
    {
        // Images are closed while the record they were opened under is still the current one.
        // Machine outlives the fixture, so its old pointer must be restored before the member game
        // is destroyed.
        hdimage_close_all();
        Machine->gamedrv = saved_game;
        fileio_reset();
        HdImageTest::TearDown();
    }
};

}  // namespace

TEST_F(HdImageGameFiles, WrittenSectorsAreReadBackAfterReopening)
{
    for (UINT32 compression : {HDCOMPRESSION_NONE, HDCOMPRESSION_ZLIB}) {
        SCOPED_TRACE(compression);
        const char *name = compression ? "packed" : "plain";
        HdImageHeader h = geometry(2, 2, 17, 4, compression);
        const UINT32 sectors = 2 * 2 * 17;
        ASSERT_EQ(hdimage_create(name, &h), 0);
        HdImage *image = hdimage_open(name, 1, NULL);
        ASSERT_NE(image, nullptr) << hdimage_get_last_error();
        // 68 sectors are 34816 bytes, a little over four blocks, so zeros, text and noise all go
        // through both kinds of compression.
        std::vector<unsigned char> data = disk_data((size_t)sectors * 512, 7);
        EXPECT_EQ(hdimage_write_sectors(image, 0, sectors, data.data()), sectors)
            << hdimage_get_last_error();
        hdimage_close(image);
        // the writes went into the file, past its header and map
        std::string file = std::string("diff/") + name + ".dif";
        // 17 hunks give a header, map and marker of 76 + 136 + 8 = 220 bytes; the file must hold
        // more than a further 512.
        EXPECT_GT(read_file(path(file)).size(), 76u + 8 * 17 + 8 + 512);

        image = hdimage_open(name, 0, NULL);
        ASSERT_NE(image, nullptr) << hdimage_get_last_error();
        EXPECT_EQ(read_all(image, sectors), data);
        hdimage_close(image);
    }
}

TEST_F(HdImageGameFiles, ADifferenceFileKeepsItsWritesOverTheGamesImage)
{
    // the game's image in its ROM folder, made with plain files
    hdimage_set_file_interface(&iface);
    HdImageHeader h = geometry(4, 2, 16, 4, HDCOMPRESSION_ZLIB);
    h.flags = 0;
    std::filesystem::create_directories(path("roms/g"));
    std::vector<unsigned char> data = make_image("roms/g/disk.chd", h, 128 * 512, 3);
    const std::vector<unsigned char> parent_file = read_file(path("roms/g/disk.chd"));
    hdimage_install_file_callbacks();

    HdImage *parent = hdimage_open("disk", 0, NULL);
    ASSERT_NE(parent, nullptr) << hdimage_get_last_error();
    HdImageHeader d = *hdimage_get_header(parent);
    d.flags = HDFLAG_HAS_PARENT | HDFLAG_WRITEABLE;
    memcpy(d.parent_md5, d.md5, 16);
    memset(d.md5, 0, 16);
    ASSERT_EQ(hdimage_create("disk", &d), 0);   // the diff folder is made for it
    HdImage *diff = hdimage_open("disk", 1, parent);
    ASSERT_NE(diff, nullptr) << hdimage_get_last_error();
    std::vector<unsigned char> sectors(3 * 512, 0x5a);
    // Sectors 40 to 42 fall in hunk 10, which also covers 43, so the last sector of the hunk has
    // to come from the parent.
    EXPECT_EQ(hdimage_write_sectors(diff, 40, 3, sectors.data()), 3u);
    memcpy(data.data() + 40 * 512, sectors.data(), sectors.size());
    // The difference image was opened with a pointer to its parent, so it is closed first.
    hdimage_close(diff);
    hdimage_close(parent);

    // Two files now answer to the name "disk". The read-only open has to reach the ROM folder's
    // image, which the difference file needs as its parent.
    parent = hdimage_open("disk", 0, NULL);
    ASSERT_NE(parent, nullptr);
    diff = hdimage_open("disk", 1, parent);
    ASSERT_NE(diff, nullptr) << hdimage_get_last_error();
    EXPECT_EQ(read_all(diff, 128), data);
    EXPECT_EQ(read_file(path("roms/g/disk.chd")), parent_file);
}

// PNG and MNG: snapshots checked by pngcheck and decoded by libpng, PNGs
// written by libpng read back with every filter type, and damaged files.
#include "formats/png.h"

#include <cstring>
#include <zlib.h>

#ifdef ZYLA_HAVE_LIBPNG
#include <png.h>
#endif

#include "base/guardalloc.h"
#include "common.h"
#include "format_test_util.h"
#include "host/fileio.h"

using namespace fmt_test;


namespace {

// A bitmap of the test's own with rows held in a vector.
struct TestBitmap {
    // The line and base pointers lead into the two vectors below, so a copied TestBitmap would
    // still point at the original's rows. Pass it by reference.
    Bitmap bitmap;
    std::vector<UINT32> pixels;   // big enough for any depth
    std::vector<void *> lines;
    TestBitmap(int w, int h, int depth)
    {
        memset(&bitmap, 0, sizeof bitmap);
        bitmap.width = w;
        bitmap.height = h;
        bitmap.depth = depth;
        // Depths 15 and 16 both take two bytes per pixel; the depth only decides how expected_rgb
        // reads the value.
        int bytes = depth == 8 ? 1 : depth == 32 ? 4 : 2;
        pixels.assign((size_t)w * h + 1, 0);
        for (int y = 0; y < h; y++)
            lines.push_back((UINT8 *)pixels.data() + (size_t)y * w * bytes);
        bitmap.line = lines.data();
        // Needs a height of at least 1, since the base is the first row pointer.
        bitmap.base = lines[0];
        bitmap.rowpixels = w;
        bitmap.rowbytes = w * bytes;
    }
    // The value is cut to the width of a pixel, and x and y are not checked against the bitmap's
    // size.
    void set(int x, int y, UINT32 v)
    {
        void *row = bitmap.line[y];
        if (bitmap.depth == 8)
            ((UINT8 *)row)[x] = (UINT8)v;
        else if (bitmap.depth == 32)
            ((UINT32 *)row)[x] = v;
        else
            ((UINT16 *)row)[x] = (UINT16)v;
    }
};

// Pen colours: a fixed, distinct colour per pen.
void pen_color(int pen, UINT8 *r, UINT8 *g, UINT8 *b)
{
    *r = (UINT8)(pen * 37 + 11);
    *g = (UINT8)(pen * 101 + 3);
    *b = (UINT8)(255 - pen);
}

// The name is passed on as given. It has to reach the same file as path(name), because tests write
// a file through one and read it back through the other.
OsdFile *open_write(const std::string &name)
{
    const char *const here[] = {NULL};
    return generic_fopen(1, here, NULL, name.c_str(), NULL, 0, FILEFLAG_OPENWRITE);
}

// A non-zero whole adds FILEFLAG_CRC to the open flags, which lets a test run the same file
// through both ways of opening.
OsdFile *open_read(const std::string &name, int whole = 0)
{
    const char *const here[] = {NULL};
    return generic_fopen(1, here, NULL, name.c_str(), NULL, 0, FILEFLAG_OPENREAD | (whole ? FILEFLAG_CRC : 0));
}

// Returns -1 when the file cannot be opened and otherwise the decoder's own result, so a test that
// expects 0 cannot pass just because its file is missing. After a result of 1 the caller releases
// info with png_free_info.
int decode_file(const std::string &name, PngInfo *info, int whole = 0)
{
    OsdFile *f = open_read(name, whole);
    if (!f)
        return -1;
    int ok = png_decode_stream(f, info);
    osd_file_close(f);
    return ok;
}

#ifdef ZYLA_HAVE_LIBPNG
// Decodes with libpng to 8-bit RGB rows.
struct RgbImage {
    UINT32 width = 0, height = 0;
    // No PNG has colour type -1, so an image that was never decoded fails the comparison with the
    // expected type.
    int color_type = -1, bit_depth = 0;
    std::vector<UINT8> rgb;
};

// Reads an open file; false when libpng refuses it.
bool libpng_decode_stream(FILE *fp, RgbImage &out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point with a non-zero value. The jump target
    // therefore has to be set before the first read call, and the cleanup for a failed decode
    // happens here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        return false;
    }
    png_init_io(png, fp);
    png_read_info(png, info);
    // Size, type and depth are taken before the transforms below are applied. After
    // png_read_update_info a palette file would report RGB with 8 bits, and the tests want what is
    // stored in the file.
    out.width = png_get_image_width(png, info);
    out.height = png_get_image_height(png, info);
    out.color_type = png_get_color_type(png, info);
    out.bit_depth = png_get_bit_depth(png, info);
    // Palette indexes become RGB triples and pixels of less than 8 bits get a byte each. The
    // update call has to follow these requests, and the rows may only be read after it.
    png_set_palette_to_rgb(png);
    png_set_packing(png);
    png_read_update_info(png, info);
    // Three bytes per pixel fit RGB files and palette files without transparency. Greyscale or
    // alpha input would need another row size, so this helper is only for images of those two
    // kinds.
    out.rgb.resize((size_t)out.width * out.height * 3);
    std::vector<png_bytep> rows(out.height);
    for (UINT32 y = 0; y < out.height; y++)
        rows[y] = out.rgb.data() + (size_t)y * out.width * 3;
    png_read_image(png, rows.data());
    png_read_end(png, NULL);
    png_destroy_read_struct(&png, &info, NULL);
    return true;
}

RgbImage libpng_decode(const std::string &path)
{
    RgbImage out;
    FILE *fp = fopen(path.c_str(), "rb");
    if (!fp)
        return out;
    // An error can strike after the header fields were filled in, so the half-filled result is
    // replaced by an empty one with colour type -1.
    if (!libpng_decode_stream(fp, out))
        out = RgbImage();
    fclose(fp);
    return out;
}

// Writes rows (already packed to the bit depth) with libpng.
void libpng_write(const std::string &path, UINT32 w, UINT32 h, int color_type, int depth,
                  const std::vector<UINT8> &packed, UINT32 row_bytes, const std::vector<UINT8> &palette,
                  int filters, int interlace)
{
    FILE *fp = fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this helper only, and the calling test goes on. ASSERT macros
    // also need a function returning void.
    ASSERT_NE(fp, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_set_IHDR(png, info, w, h, depth, color_type,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette holds three bytes per entry, and it has to be set before png_write_info, which
    // writes the chunks that precede the image data.
    if (color_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, (png_const_colorp)palette.data(), (int)palette.size() / 3);
    // The filters argument is a mask of PNG_FILTER_ bits. With one bit set each row uses that
    // filter; with several, libpng picks one per row.
    png_set_filter(png, 0, filters);
    png_write_info(png, info);
    std::vector<png_bytep> rows(h);
    for (UINT32 y = 0; y < h; y++)
        rows[y] = (png_bytep)packed.data() + (size_t)y * row_bytes;
    // Takes whole rows for interlaced files too, as png_write_image runs the Adam7 passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(fp);
}
#endif

// Expected RGB bytes of a bitmap, computed here from the pixel formats.
std::vector<UINT8> expected_rgb(TestBitmap &b)
{
    std::vector<UINT8> v;
    for (int y = 0; y < b.bitmap.height; y++) {
        for (int x = 0; x < b.bitmap.width; x++) {
            UINT8 r, g, bl;
            if (b.bitmap.depth == 32) {
                UINT32 p = ((UINT32 *)b.bitmap.line[y])[x];
                r = (UINT8)(p >> 16), g = (UINT8)(p >> 8), bl = (UINT8)p;
            } else if (b.bitmap.depth == 15) {
                UINT32 p = ((UINT16 *)b.bitmap.line[y])[x];
                UINT32 r5 = (p >> 10) & 31, g5 = (p >> 5) & 31, b5 = p & 31;
                // Five bits widen to eight by repeating the top three bits at the bottom, so the
                // range ends stay exact: 31 gives 248 | 7 = 255, 16 gives 128 | 4 = 132, and 0
                // stays 0.
                r = (UINT8)(r5 << 3 | r5 >> 2), g = (UINT8)(g5 << 3 | g5 >> 2), bl = (UINT8)(b5 << 3 | b5 >> 2);
            } else {
                // Any other depth lands here and is read as 16-bit pens, so a bitmap of depth 8
                // must not be passed in.
                pen_color(((UINT16 *)b.bitmap.line[y])[x], &r, &g, &bl);
            }
            v.push_back(r);
            v.push_back(g);
            v.push_back(bl);
        }
    }
    return v;
}

// Fixture that installs a bitmap source before each test. png_encode_bitmap receives only the file
// and the bitmap; pen colours and texts come from the source set last, so a test needing another
// pen count calls set_colors before it writes.
class PngTest : public ScratchTest {
protected:
    void SetUp() override
    {
        ScratchTest::SetUp();
        PngBitmapSource src = {};
        src.total_colors = 256;
        src.get_color = pen_color;
        src.version = "0.1";
        src.manufacturer = "Konami";
        src.description = "Gradius II";
        png_set_bitmap_source(&src);
    }
    // Replaces the whole source, not just the count, which is why the colour function and texts
    // are given again. The direct-colour 32-bit tests pass 0.
    void set_colors(int n)
    {
        PngBitmapSource src = {};
        src.total_colors = n;
        src.get_color = pen_color;
        src.version = "0.1";
        src.manufacturer = "Konami";
        src.description = "Gradius II";
        png_set_bitmap_source(&src);
    }
    void write_snapshot(const std::string &name, TestBitmap &b)
    {
        OsdFile *f = open_write(name);
        ASSERT_NE(f, nullptr);
        // EXPECT rather than ASSERT, so the file is closed even when encoding fails.
        EXPECT_EQ(png_encode_bitmap(f, &b.bitmap), 1);
        osd_file_close(f);
    }
};

}  // namespace

// Each bitmap is checked up to three ways: pngcheck for the file structure, libpng for the pixels,
// and the project's own reader for the round trip. The first two depend on what is installed; the
// last one is not optional.
TEST_F(PngTest, SnapshotsPassPngcheckAndDecodeToTheSamePixels)
{
    struct Case {
        // colors_used matters only at depth 16, where it is the divisor that picks the pens; the
        // direct-colour cases leave it 0.
        int depth, colors_used, total_colors;
        int png_type, png_depth;
    };
    // The expected bit depth follows the pens in use, not the size of the source's palette: 2, 4,
    // 16 and 200 pens give 1, 2, 4 and 8 bits. With 300 pens a palette of 256 is too small, so the
    // writer has to switch to RGB.
    static const Case cases[] = {
        {16, 2, 256, 3, 1},   {16, 4, 256, 3, 2},   {16, 16, 256, 3, 4}, {16, 200, 256, 3, 8},
        {16, 300, 1024, 2, 8}, {15, 0, 32768, 2, 8}, {32, 0, 0, 2, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " colours " << c.colors_used);
        set_colors(c.total_colors);
        // odd widths exercise the partial last byte of packed rows
        TestBitmap b(37, 23, c.depth);
        // A fixed seed gives the same pixels on each run. The low bits of such a generator repeat
        // quickly, so the lowest eight are shifted out below.
        UINT32 seed = 12345;
        for (int y = 0; y < 23; y++)
            for (int x = 0; x < 37; x++) {
                seed = seed * 1103515245u + 12345u;
                UINT32 v = seed >> 8;
                // Pens are dealt out by pixel number, and the 851 pixels are enough to use all 300
                // pens of the largest case. Starting at 3 forces renumbering: with two colours
                // pens 3 and 4 must become 0 and 1 to fit one bit.
                if (c.depth == 16)
                    v = (UINT32)((x + y * 37) % c.colors_used) + 3;   // pens 3.. on screen
                else if (c.depth == 15)
                    v &= 0x7fff;
                else
                    v &= 0xffffff;
                b.set(x, y, v);
            }
        write_snapshot("snap.png", b);
        if (have_tool("pngcheck")) {
            EXPECT_EQ(run("pngcheck -q snap.png"), 0);
        }
#ifdef ZYLA_HAVE_LIBPNG
        RgbImage img = libpng_decode(path("snap.png"));
        EXPECT_EQ(img.width, 37u);
        EXPECT_EQ(img.height, 23u);
        EXPECT_EQ(img.color_type, c.png_type);
        EXPECT_EQ(img.bit_depth, c.png_depth);
        EXPECT_EQ(img.rgb, expected_rgb(b));
#endif
        // and the reader gets back the same image
        PngInfo info;
        ASSERT_EQ(decode_file("snap.png", &info), 1);
        EXPECT_EQ(info.color_type, c.png_type);
        if (c.png_type == 3) {
            EXPECT_EQ(info.palette_count, (UINT32)c.colors_used);   // only the pens on screen
            // Decoding leaves several pixels in one byte at depths below 8. They must be unpacked
            // to a byte each before image[i] can be used as the index of pixel i.
            ASSERT_EQ(png_unpack_pixels(&info), 1);
            for (int i = 0; i < 37 * 23; i++) {
                UINT8 rgb[3];
                pen_color(((UINT16 *)b.bitmap.line[i / 37])[i % 37], &rgb[0], &rgb[1], &rgb[2]);
                // Colours are compared, not indexes, because the writer renumbers the pens and the
                // stored index differs from the one in the bitmap.
                ASSERT_EQ(memcmp(info.palette + 3 * info.image[i], rgb, 3), 0) << i;
            }
        } else {
            // The decoded RGB rows lie back to back without their filter bytes, so they can be
            // compared in one piece.
            EXPECT_EQ(std::vector<UINT8>(info.image, info.image + 37 * 23 * 3), expected_rgb(b));
        }
        png_free_info(&info);
    }
}

TEST_F(PngTest, SnapshotTextsAreWrittenSystemFirst)
{
    FMT_REQUIRE_TOOL("pngcheck");
    TestBitmap b(4, 4, 16);
    write_snapshot("t.png", b);
    ASSERT_EQ(run("pngcheck -t t.png > out.txt"), 0);
    std::string out = read_text(path("out.txt"));
    // pngcheck lists chunks in file order, so the positions in its output show the order in which
    // they were written.
    size_t system = out.find("System:"), software = out.find("Software:");
    ASSERT_NE(system, std::string::npos) << out;
    ASSERT_NE(software, std::string::npos) << out;
    EXPECT_LT(system, software);
    EXPECT_NE(out.find("Konami Gradius II"), std::string::npos);
    EXPECT_NE(out.find("ZYLA 0.1"), std::string::npos);
}

// Checks the writer with neither libpng nor the project's reader. A failed Python assert ends the
// script with a non-zero status, which run is expected to pass on.
TEST_F(PngTest, PythonZlibDecodeAgreesWithTheWriter)
{
    FMT_REQUIRE_TOOL("python3");
    set_colors(0);
    TestBitmap b(5, 3, 32);
    // Pixel i is i times 0x010203, so all 15 differ and the channels cannot be swapped unnoticed.
    // No byte carries into the next: the last pixel is 0x0e1c2a.
    for (int i = 0; i < 15; i++)
        b.set(i % 5, i / 5, 0x010203u * (UINT32)i);
    write_snapshot("p.png", b);
    // walk the chunks, check each CRC, inflate IDAT and print the rows
    ASSERT_EQ(run("python3 -c \"import zlib, struct\n"
                  "d = open('p.png', 'rb').read()\n"
                  "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
                  "p = 8; idat = b''\n"
                  "while p < len(d):\n"
                  "    n, = struct.unpack('>I', d[p:p+4]); t = d[p+4:p+8]; c = d[p+8:p+8+n]\n"
                  "    assert struct.unpack('>I', d[p+8+n:p+12+n])[0] == zlib.crc32(t + c)\n"
                  "    if t == b'IDAT': idat += c\n"
                  "    p += 12 + n\n"
                  "open('rows.bin', 'wb').write(zlib.decompress(idat))\""),
              0);
    std::vector<unsigned char> rows = read_file(path("rows.bin"));
    std::vector<UINT8> expect;
    std::vector<UINT8> rgb = expected_rgb(b);
    for (int y = 0; y < 3; y++) {
        // Each row starts with its filter type, so a row is 1 + 15 bytes and the whole image 48.
        // This pins the writer to filter 0; another filter would change the inflated bytes though
        // the picture stayed the same.
        expect.push_back(0);
        expect.insert(expect.end(), rgb.begin() + y * 15, rgb.begin() + y * 15 + 15);
    }
    EXPECT_EQ(rows, expect);
}

#ifdef ZYLA_HAVE_LIBPNG
// libpng serves as the writer here, so the reader meets filters that the project's own snapshots,
// written with filter 0 in the test above, do not show it.
TEST_F(PngTest, ReadsLibpngFilesWithEveryFilterType)
{
    struct Format {
        int color_type, depth, samples;
    };
    static const Format formats[] = {{2, 8, 3}, {3, 1, 1}, {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {0, 8, 1}, {6, 8, 4}, {0, 16, 1}};
    static const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                                  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    const UINT32 w = 29, h = 17;
    for (const Format &f : formats) {
        // Rounds up to whole bytes: 29 pixels of 1 bit take (29 + 7) / 8 = 4 bytes, of 4 bits 15,
        // and RGB takes 87.
        UINT32 row_bytes = (w * f.depth * f.samples + 7) / 8;
        std::vector<UINT8> packed((size_t)row_bytes * h);
        UINT32 seed = 7;
        // A full palette for the depth makes any bit pattern a valid index, so the noise in the
        // rows cannot trip the reader's palette range check.
        int pens = f.color_type == 3 ? 1 << f.depth : 0;
        for (size_t i = 0; i < packed.size(); i++) {
            seed = seed * 1103515245u + 12345u;
            // smooth gradients and noise, so the filters differ
            packed[i] = (UINT8)((i % 3 == 0) ? (seed >> 16) : (i * 7 / 3));
        }
        std::vector<UINT8> palette;
        for (int p = 0; p < pens; p++) {
            UINT8 r, g, b;
            pen_color(p, &r, &g, &b);
            palette.insert(palette.end(), {r, g, b});
        }
        for (int filter : filters) {
            SCOPED_TRACE(testing::Message() << "type " << f.color_type << " depth " << f.depth << " filter " << filter);
            libpng_write(path("in.png"), w, h, f.color_type, f.depth, packed, row_bytes, palette, filter, 0);
            PngInfo info;
            ASSERT_EQ(decode_file("in.png", &info, filter & 1), 1);
            EXPECT_EQ(info.width, w);
            EXPECT_EQ(info.height, h);
            EXPECT_EQ(info.row_bytes, row_bytes);
            // The reader undoes the filters but keeps the rows packed and the 16-bit samples in
            // file order, so the bytes must equal those given to libpng.
            EXPECT_EQ(std::vector<UINT8>(info.image, info.image + packed.size()), packed);
            EXPECT_EQ(info.palette_count, (UINT32)pens);
            png_free_info(&info);
        }
    }
}

TEST_F(PngTest, InterlacedImagesAreRefused)
{
    std::vector<UINT8> packed(8 * 8 * 3, 0x55);
    libpng_write(path("i.png"), 8, 8, 2, 8, packed, 24, {}, PNG_FILTER_NONE, 1);
    PngInfo info;
    EXPECT_EQ(decode_file("i.png", &info), 0);
    EXPECT_NE(log_text().find("Interlaced PNG images are not supported\n"), std::string::npos);
    // A refused file must leave no image behind, so there is nothing to free.
    EXPECT_EQ(info.image, nullptr);
}
#endif

namespace {

// A PNG assembled chunk by chunk, for damaging.
struct Chunk {
    // Must be exactly four characters, since assemble computes the CRC over four bytes of it.
    std::string type;
    std::vector<UINT8> data;
};

// PNG stores its integers with the high byte first: 45455 becomes 00 00 b1 8f.
std::vector<UINT8> be32(UINT32 v) { return {(UINT8)(v >> 24), (UINT8)(v >> 16), (UINT8)(v >> 8), (UINT8)v}; }

// Builds the 13 bytes of an IHDR: width, height, depth, colour type, compression 0, filter method
// 0 and interlace. Nothing is checked, so that tests can build invalid headers.
std::vector<UINT8> ihdr(UINT32 w, UINT32 h, int depth, int type, int interlace = 0)
{
    std::vector<UINT8> d = be32(w);
    std::vector<UINT8> hh = be32(h);
    d.insert(d.end(), hh.begin(), hh.end());
    d.insert(d.end(), {(UINT8)depth, (UINT8)type, 0, 0, (UINT8)interlace});
    return d;
}

// Deflates image rows for an IDAT chunk; the caller includes the filter byte in front of each row.
// compressBound gives the largest size needed, and compress then sets n to the size used.
std::vector<UINT8> zrows(const std::vector<UINT8> &rows)
{
    uLongf n = compressBound((uLong)rows.size());
    std::vector<UINT8> out(n);
    compress(out.data(), &n, rows.data(), (uLong)rows.size());
    out.resize(n);
    return out;
}

// Lengths and CRCs are computed from the chunks, so the file is well formed except for the chunk
// numbered bad_crc_at. The default -1 matches no chunk. Other damage to the framing is done on the
// returned bytes.
std::vector<UINT8> assemble(const std::vector<Chunk> &chunks, int bad_crc_at = -1)
{
    std::vector<UINT8> f = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    for (size_t i = 0; i < chunks.size(); i++) {
        const Chunk &c = chunks[i];
        std::vector<UINT8> len = be32((UINT32)c.data.size());
        f.insert(f.end(), len.begin(), len.end());
        f.insert(f.end(), c.type.begin(), c.type.end());
        f.insert(f.end(), c.data.begin(), c.data.end());
        // The CRC covers type and data but not the length field.
        UINT32 crc = (UINT32)crc32(0, (const Bytef *)c.type.data(), 4);
        // An empty vector may return a null pointer, and zlib's crc32 answers a null buffer with
        // its start value of 0. Without this test the CRC of an empty chunk such as IEND could
        // lose the type.
        if (!c.data.empty())
            crc = (UINT32)crc32(crc, c.data.data(), (uInt)c.data.size());
        if ((int)i == bad_crc_at)
            crc ^= 1;
        std::vector<UINT8> cb = be32(crc);
        f.insert(f.end(), cb.begin(), cb.end());
    }
    return f;
}

// A valid 2 x 2 palette image of depth 8, filter bytes 0.
std::vector<Chunk> small_image()
{
    // The tests address these chunks by position: 0 header, 1 palette, 2 image data, 3 end. The
    // data is two rows, each a filter byte and two indexes, giving pixels 0 1 and 1 0 from a
    // palette of two colours.
    return {{"IHDR", ihdr(2, 2, 8, 3)},
            {"PLTE", {1, 2, 3, 4, 5, 6}},
            {"IDAT", zrows({0, 0, 1, 0, 1, 0})},
            {"IEND", {}}};
}

}  // namespace

// Shows that the undamaged image is accepted. Without this the failures expected in the next test
// would prove little.
TEST_F(PngTest, ValidSmallImageDecodes)
{
    write_file(path("ok.png"), assemble(small_image()));
    PngInfo info;
    ASSERT_EQ(decode_file("ok.png", &info), 1) << log_text();
    EXPECT_EQ(std::vector<UINT8>(info.image, info.image + 4), (std::vector<UINT8>{0, 1, 1, 0}));
    png_free_info(&info);
}

TEST_F(PngTest, DamagedFilesFailWithTheirMessage)
{
    struct Damage {
        const char *what;
        std::vector<UINT8> file;
        // Looked up as a part of the log, so it may stop before text that varies, as the CRC
        // message does before its values.
        const char *message;
    };
    std::vector<Chunk> img = small_image();
    // Works on a copy, so each case starts from the valid image and differs in one chunk. CRCs are
    // computed afterwards, so the reader gets past that check to the fault under test.
    auto with = [&](size_t at, Chunk c) {
        std::vector<Chunk> v = img;
        v[at] = c;
        return assemble(v);
    };
    auto inserted = [&](size_t at, Chunk c) {
        std::vector<Chunk> v = img;
        v.insert(v.begin() + (long)at, c);
        return assemble(v);
    };
    std::vector<UINT8> huge_length = assemble(img);
    // The offset skips the signature (8), the IHDR's length, type and CRC (12) and its data (13).
    // That is byte 33, the high byte of the PLTE length.
    huge_length[8 + 12 + 13] = 0xff;   // PLTE length 0xff000006
    std::vector<UINT8> truncated = assemble(img);
    // The last 20 bytes are the whole IEND chunk (12), the IDAT's CRC (4) and the last four bytes
    // of its data, so the file ends inside the IDAT.
    truncated.resize(truncated.size() - 20);
    std::vector<UINT8> bad_sig = assemble(img);
    bad_sig[1] = 'Q';
    // The limits follow from the small image. Four palette bytes are no multiple of three; nine
    // make three colours where depth 1 allows two; index 2 and a third tRNS entry exceed a palette
    // of two. The image needs exactly 6 inflated bytes, so both 3 and 9 are errors.
    const Damage damages[] = {
        {"second chunk CRC", assemble(img, 1), "CRC check failed while reading PNG chunk PLTE\nFound: "},
        {"bad signature", bad_sig, "PNG signature mismatch found: 89514e470d0a1a0a expected: 89504e470d0a1a0a\n"},
        {"short signature", {0x89, 'P'}, "Unable to read PNG signature (EOF)\n"},
        {"chunk length past the file", huge_length, "Unexpected EOF in PNG file\n"},
        {"truncated", truncated, "Unexpected EOF in PNG"},
        {"width 0", with(0, {"IHDR", ihdr(0, 2, 8, 3)}), "Invalid PNG header"},
        {"depth 16 palette", with(0, {"IHDR", ihdr(2, 2, 16, 3)}), "Invalid PNG header"},
        {"depth 4 rgb", with(0, {"IHDR", ihdr(2, 2, 4, 2)}), "Invalid PNG header"},
        {"color type 5", with(0, {"IHDR", ihdr(2, 2, 8, 5)}), "Invalid PNG header"},
        {"interlace 2", with(0, {"IHDR", ihdr(2, 2, 8, 3, 2)}), "Invalid PNG header"},
        {"short IHDR", with(0, {"IHDR", {0, 0, 0, 2}}), "Invalid IHDR chunk length 4\n"},
        {"no IHDR first", with(0, {"gAMA", be32(45455)}), "PNG chunk gAMA before IHDR\n"},
        {"palette of 4 bytes", with(1, {"PLTE", {1, 2, 3, 4}}), "Invalid palette of 4 bytes\n"},
        {"palette too large for depth",
         assemble({{"IHDR", ihdr(2, 2, 1, 3)}, {"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}}, {"IDAT", zrows({0, 0, 0, 0})}, {"IEND", {}}}),
         "Invalid palette of 9 bytes\n"},
        {"no palette", with(1, {"gAMA", be32(45455)}), "PNG palette image without a palette\n"},
        {"index past the palette", with(2, {"IDAT", zrows({0, 0, 2, 0, 1, 0})}), "Palette index out of range at 1, 0\n"},
        {"too few rows", with(2, {"IDAT", zrows({0, 0, 1})}), "Error while inflating image\n"},
        {"too many rows", with(2, {"IDAT", zrows({0, 0, 1, 0, 1, 0, 0, 0, 0})}), "Error while inflating image\n"},
        {"not zlib", with(2, {"IDAT", {1, 2, 3, 4}}), "Error while inflating image\n"},
        {"no image data", with(2, {"tIME", {7, 230, 12, 26, 4, 30, 0}}), "PNG image without image data\n"},
        {"tRNS past the palette", inserted(2, {"tRNS", {1, 2, 3}}), "Invalid transparency chunk of 3 bytes\n"},
        {"huge image", with(0, {"IHDR", ihdr(0x7fffffff, 0x7fffffff, 8, 3)}), "Error while inflating image\n"},
    };
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        write_file(path("bad.png"), d.file);
        log_text();
        for (int whole = 0; whole < 2; whole++) {
            PngInfo info;
            EXPECT_EQ(decode_file("bad.png", &info, whole), 0);
            // Failure must leave neither pointer set, even when the palette was read before the
            // error, as in the cases with bad image data. The loop therefore never calls
            // png_free_info.
            EXPECT_EQ(info.image, nullptr);
            EXPECT_EQ(info.palette, nullptr);
            EXPECT_NE(log_text().find(d.message), std::string::npos);
        }
    }
}

TEST_F(PngTest, AncillaryChunksAreLoggedAndTextWithoutSeparatorIsIgnored)
{
    std::vector<Chunk> img = small_image();
    // Inserted first, while position 2 still lies between PLTE and IDAT, because tRNS has to
    // follow the palette. The later chunks all go in at position 1, so they end up before PLTE in
    // reverse order, zzZz first.
    img.insert(img.begin() + 2, {"tRNS", {0x80}});
    img.insert(img.begin() + 1, {"tEXt", {'n', 'o', 's', 'e', 'p'}});
    img.insert(img.begin() + 1, {"tEXt", {'K', 0, 'v'}});
    // 0x0b13 is 2835 pixels per unit on both axes, and the final 1 names the metre as the unit.
    img.insert(img.begin() + 1, {"pHYs", {0, 0, 0x0b, 0x13, 0, 0, 0x0b, 0x13, 1}});
    // A lower-case first letter marks a chunk as ancillary, so a reader may skip a type it does
    // not know.
    img.insert(img.begin() + 1, {"zzZz", {1}});
    write_file(path("a.png"), assemble(img));
    PngInfo info;
    ASSERT_EQ(decode_file("a.png", &info), 1);
    EXPECT_EQ(info.trans_count, 1u);
    EXPECT_EQ(info.x_pixels_per_unit, 2835u);
    png_free_info(&info);
    std::string log = log_text();
    EXPECT_NE(log.find("Keyword: K\nText: v\n"), std::string::npos);
    EXPECT_NE(log.find("Ignoring tEXt chunk without a keyword separator\n"), std::string::npos);
    EXPECT_NE(log.find("Ignoring ancillary chunk zzZz\n"), std::string::npos);
    EXPECT_NE(log.find("Unit is meter\n"), std::string::npos);
    EXPECT_NE(log.find("1 transparent palette entries\n"), std::string::npos);
}

TEST_F(PngTest, ScreenLocationText)
{
    struct Case {
        const char *text;
        int result;
    };
    static const Case cases[] = {{"10 20 300 200", 1}, {"10 20", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Chunk> img = small_image();
        std::vector<UINT8> t = {'S', 'c', 'r', 'e', 'e', 'n', 0};
        // Appended without the terminating NUL, as tEXt text ends where the chunk does. The reader
        // has to go by the chunk length.
        t.insert(t.end(), c.text, c.text + strlen(c.text));
        img.insert(img.begin() + 1, {"tEXt", t});
        write_file(path("s.png"), assemble(img));
        OsdFile *f = open_read("s.png");
        ASSERT_NE(f, nullptr);
        PngInfo info;
        EXPECT_EQ(png_read_screen_location(f, &info), c.result);
        osd_file_close(f);
        // Holds for both cases: the header fields are filled in even when the Screen text is
        // rejected.
        EXPECT_EQ(info.width, 2u);
        std::string log = log_text();
        if (c.result) {
            EXPECT_EQ(info.screen[0], 10);
            EXPECT_EQ(info.screen[3], 200);
            EXPECT_NE(log.find("Screen location found at 10, 20, 300, 200\n"), std::string::npos);
        } else {
            EXPECT_NE(log.find("Invalid Screen value 10 20\n"), std::string::npos);
        }
    }
}

TEST_F(PngTest, PackingAndUnpackingKeepPixelPositions)
{
    // 4-bit, 9 wide: the 9th pixel is the high nibble of the 5th byte
    PngInfo info = {};
    info.width = 9;
    info.height = 1;
    info.bit_depth = 4;
    info.row_bytes = 5;
    info.image = (UINT8 *)guarded_malloc(9);
    // The low nibble of the last byte, a, is padding behind the 9th pixel. Unpacking must ignore
    // it and packing writes it as 0, which is why the result below ends in 90 rather than 9a.
    memcpy(info.image, "\x12\x34\x56\x78\x9a", 5);
    ASSERT_EQ(png_unpack_pixels(&info), 1);
    EXPECT_EQ(std::vector<UINT8>(info.image, info.image + 9), (std::vector<UINT8>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Set again before packing, as png_pack_rows takes the depth to pack to from this field.
    info.bit_depth = 4;
    png_pack_rows(&info);
    EXPECT_EQ(info.row_bytes, 5u);
    EXPECT_EQ(memcmp(info.image, "\x12\x34\x56\x78\x90", 5), 0);
    png_free_info(&info);

    // 1-bit, 10 wide, two rows: pixels 9 and 10 are bits 7 and 6 of byte 2
    info = {};
    info.width = 10;
    info.height = 2;
    info.bit_depth = 1;
    info.row_bytes = 2;
    info.image = (UINT8 *)guarded_malloc(20);
    // Each row is two bytes, with six padding bits at the end. Row one ends in 0x80, so its pixels
    // 8 and 9 are 1 and 0; row two ends in 0x40, so they are 0 and 1. A row packed without
    // starting on a new byte would mix them up.
    memcpy(info.image, "\x00\x80\xff\x40", 4);
    ASSERT_EQ(png_unpack_pixels(&info), 1);
    EXPECT_EQ(info.image[8], 1);
    EXPECT_EQ(info.image[9], 0);
    EXPECT_EQ(info.image[10 + 8], 0);
    EXPECT_EQ(info.image[10 + 9], 1);
    info.bit_depth = 1;
    png_pack_rows(&info);
    EXPECT_EQ(memcmp(info.image, "\x00\x80\xff\x40", 4), 0);
    png_free_info(&info);
}

TEST_F(PngTest, SubFilterOfTwoBitRowsUsesTheByteBefore)
{
    PngInfo info = {};
    info.width = 12;
    info.height = 1;
    info.bit_depth = 2;
    info.row_bytes = 3;
    // Pixels smaller than a byte count as one byte for the filters, so Sub adds the previous byte
    // and not the previous pixel.
    info.bytes_per_pixel = 1;
    info.filtered = (UINT8 *)guarded_malloc(4);
    // Filter type 1 (Sub), then the differences: 0x10 + 0 = 0x10, 0x10 + 1 = 0x11, 0x11 + 1 =
    // 0x12.
    memcpy(info.filtered, "\x01\x10\x01\x01", 4);
    ASSERT_EQ(png_undo_row_filters(&info), 1);
    EXPECT_EQ(std::vector<UINT8>(info.image, info.image + 3), (std::vector<UINT8>{0x10, 0x11, 0x12}));
    png_free_info(&info);
}

TEST_F(PngTest, DroppingPensCompactsPaletteAndTransparency)
{
    PngInfo info = {};
    info.width = 4;
    info.height = 1;
    info.palette_count = 4;
    info.palette = (UINT8 *)guarded_malloc(12);
    memcpy(info.palette, "AAABBBCCCDDD", 12);
    info.trans_count = 2;
    info.trans = (UINT8 *)guarded_malloc(2);
    info.trans[0] = 10;
    info.trans[1] = 20;
    info.image = (UINT8 *)guarded_malloc(4);
    // Only pens 3 and 1 occur. The survivors keep their palette order, so 1 becomes 0 and 3
    // becomes 1. Transparency moves along: entry 0 goes with its pen, the 20 of pen 1 moves to the
    // front, and pen 3 had no entry, which leaves a count of 1.
    memcpy(info.image, "\x03\x01\x03\x01", 4);
    png_drop_unused_pens(&info);
    EXPECT_EQ(info.palette_count, 2u);
    EXPECT_EQ(memcmp(info.palette, "BBBDDD", 6), 0);
    EXPECT_EQ(info.trans_count, 1u);
    EXPECT_EQ(info.trans[0], 20);
    EXPECT_EQ(std::vector<UINT8>(info.image, info.image + 4), (std::vector<UINT8>{1, 0, 1, 0}));
    png_free_info(&info);
    EXPECT_NE(log_text().find("2 unused pen(s) deleted\n"), std::string::npos);
}

TEST_F(PngTest, SixteenColourSnapshotHasDepthFourAndOnlyColoursOnScreen)
{
    set_colors(16);
    TestBitmap b(10, 10, 16);
    for (int i = 0; i < 100; i++)
        b.set(i % 10, i / 10, (UINT32)(i % 2 ? 3 : 9));
    write_snapshot("16.png", b);
    PngInfo info;
    ASSERT_EQ(decode_file("16.png", &info), 1);
    EXPECT_EQ(info.bit_depth, 1);   // two colours on screen
    EXPECT_EQ(info.palette_count, 2u);
    png_free_info(&info);
    for (int i = 0; i < 100; i++)
        b.set(i % 10, i / 10, (UINT32)(i % 12));
    write_snapshot("16.png", b);
    ASSERT_EQ(decode_file("16.png", &info), 1);
    // Twelve pens are more than the four that 2 bits can number, and the next depth PNG allows is
    // 4.
    EXPECT_EQ(info.bit_depth, 4);
    EXPECT_EQ(info.palette_count, 12u);
    png_free_info(&info);
}

TEST_F(PngTest, MngRecordingPassesPngcheck)
{
    TestBitmap b(16, 8, 16);
    PngBitmapSource src = {};
    src.total_colors = 256;
    src.get_color = pen_color;
    src.frame_rate = 59.94;
    png_set_bitmap_source(&src);
    OsdFile *f = open_write("movie.mng");
    ASSERT_NE(f, nullptr);
    // Called before mng_record_begin on purpose: it must log and leave the file alone, as the
    // signature is still expected at the very start.
    mng_record_frame(f, &b.bitmap);
    EXPECT_NE(log_text().find("MNG recording not running\n"), std::string::npos);
    ASSERT_EQ(mng_record_begin(f, &b.bitmap), 1);
    EXPECT_EQ(mng_record_active(), 1);
    for (int frame = 0; frame < 3; frame++) {
        b.set(frame, frame, (UINT32)frame + 1);
        mng_record_frame(f, &b.bitmap);
    }
    // Must come before the file is closed, because ending the recording writes the MEND chunk
    // checked below.
    mng_record_end(f);
    EXPECT_EQ(mng_record_active(), 0);
    osd_file_close(f);
    std::vector<unsigned char> d = read_file(path("movie.mng"));
    // The signature takes 8 bytes and the MHDR chunk 40 (28 of data, 12 of framing), so the fixed
    // offsets below stay inside the data.
    ASSERT_GT(d.size(), 8u + 40u);
    EXPECT_EQ(memcmp(d.data(), "\x8aMNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(memcmp(d.data() + 12, "MHDR", 4), 0);
    // MHDR data starts at 16, with width, height and ticks per second as 4-byte numbers. Byte 11
    // is the low byte of the ticks, where 59.94 has been cut to 59.
    EXPECT_EQ(d[16 + 11], 59);   // ticks per second
    // MEND has no data, so its type stands right before the 4-byte CRC that ends the file.
    EXPECT_EQ(memcmp(d.data() + d.size() - 8, "MEND", 4), 0);
    // Asked for only here, so that the byte checks above run without the tool too.
    FMT_REQUIRE_TOOL("pngcheck");
    EXPECT_EQ(run("pngcheck -q movie.mng"), 0);
}

// IDE controller over a real hard-disk image with its difference file:
// CHS addressing, multi-sector reads and writes through the data port,
// identify, set configuration, interrupts and the bus handlers.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "devices/idectrl.h"
#include "formats/hdimage.h"


namespace {

// Tests the IDE controller against a small disk image that is built on real files for each test.
// The t_ functions give the image code its file access, and SetUp() writes a patterned raw disk
// and converts it to disk.chd. A test calls start(), sets the address registers with seek(),
// writes a command to 0x1f7 and moves data through the port at 0x1f0. Sector transfers finish only
// when advance() lets emulated time pass, and record_irq() collects each interrupt change in irqs.
void *t_open(const char *name, const char *mode)
{
    return fopen(name, strcmp(mode, "rb+") == 0 ? "r+b" : mode);
}
void t_close(void *f) { fclose((FILE *)f); }
// Returns the number of bytes actually read, so a short count or a failed seek shows as less than
// count.
UINT32 t_read(void *f, UINT64 offset, UINT32 count, void *buffer)
{
    if (fseek((FILE *)f, (long)offset, SEEK_SET) != 0)
        return 0;
    return (UINT32)fread(buffer, 1, count, (FILE *)f);
}
UINT32 t_write(void *f, UINT64 offset, UINT32 count, const void *data)
{
    if (fseek((FILE *)f, (long)offset, SEEK_SET) != 0)
        return 0;
    UINT32 n = (UINT32)fwrite(data, 1, count, (FILE *)f);
    // Flushing makes the bytes visible to any other handle open on the same file.
    fflush((FILE *)f);
    return n;
}
const HdImageFileInterface files = {t_open, t_close, t_read, t_write};

std::vector<int> irqs;
void record_irq(int state) { irqs.push_back(state); }
const IdeInterface intf = {record_irq};

// Geometry of the test disk: 4 cylinders, 2 heads, 4 sectors per track.
constexpr int CYLS = 4, HEADS = 2, SPT = 4, SECTORS = CYLS * HEADS * SPT;

// Gives each byte a value that depends on sector and offset, so a wrong sector shows up: LBA 6
// starts with 96, LBA 7 with 112. The value wraps at 256, so sectors 16 apart look the same.
UINT8 pattern(int lba, int i) { return (UINT8)(lba * 16 + i * 7); }

class IdeTest : public DeviceTest {
protected:
    DeviceLog *log = nullptr;  // also keeps the test in a scratch folder

    void SetUp() override
    {
        DeviceTest::SetUp();
        // Created before any file is written, because the disk files use relative names and belong
        // in the scratch folder.
        log = new DeviceLog;
        irqs.clear();
        hdimage_set_file_interface(&files);
        HdImageHeader h{};
        h.flags = HDFLAG_WRITEABLE;
        h.compression = HDCOMPRESSION_NONE;
        h.sectors_per_hunk = 1;
        h.cylinders = CYLS;
        h.heads = HEADS;
        h.sectors = SPT;
        FILE *raw = fopen("disk.raw", "wb");
        ASSERT_NE(raw, nullptr);
        for (int lba = 0; lba < SECTORS; lba++)
            for (int i = 0; i < 512; i++)
                fputc(pattern(lba, i), raw);
        fclose(raw);
        ASSERT_EQ(hdimage_compress("disk.raw", 0, "disk.chd", &h, nullptr, nullptr), 0);
        unlink("disk.raw");
    }
    void TearDown() override
    {
        // The images are closed before their files are unlinked, and the log goes last because it
        // holds the scratch folder those names refer to.
        hdimage_close_all();
        unlink("disk.chd");
        unlink("disk.dif");
        delete log;
        DeviceTest::TearDown();
    }
    static UINT32 rd(int reg, int size = 1) { return ide_controller_read(0, reg, size); }
    static void wr(int reg, UINT32 data, int size = 1) { ide_controller_write(0, reg, size, data); }
    // Only loads the registers; the caller starts the transfer by writing 0x1f7. Sectors count
    // from 1, and the head goes into the low four bits of 0x1f6, so it has to stay within 0 to 15.
    static void seek(int c, int h, int s, int count)
    {
        wr(0x1f2, (UINT32)count);
        wr(0x1f3, (UINT32)s);
        wr(0x1f4, (UINT32)(c & 0xff));
        wr(0x1f5, (UINT32)(c >> 8));
        wr(0x1f6, (UINT32)(0xa0 | h));
    }
    void start()
    {
        // The controller swaps the extension of the name: disk.img stands for disk.chd and its
        // difference file disk.dif.
        ASSERT_EQ(ide_controller_init(0, &intf, "disk.img", 0), 0);
        ide_controller_reset(0);
        // Drops whatever the reset reported, so that tests count interrupts from their own first
        // command.
        irqs.clear();
    }
    // Reads one sector's 512 bytes through the 16-bit data port handler.
    static std::vector<UINT8> read_sector16()
    {
        std::vector<UINT8> data;
        for (int i = 0; i < 256; i++) {
            // The handler takes its offset in 16-bit units, hence the division by 2, and the low
            // byte of a word is the earlier byte on disk.
            UINT16 w = ide_controller16_0_r(0x1f0 / 2, 0);
            data.push_back((UINT8)w);
            data.push_back((UINT8)(w >> 8));
        }
        return data;
    }
};

TEST_F(IdeTest, InitChecksArguments)
{
    EXPECT_EQ(ide_controller_init(0, nullptr, "disk.img", 0), 1);
    EXPECT_EQ(ide_controller_init(0, &intf, "disk.img", 1), 1);
    start();
    EXPECT_EQ(rd(0x1f7), 0x50);
    EXPECT_EQ(access("disk.dif", F_OK), 0);  // difference file created
}

TEST_F(IdeTest, MultiSectorReadAcrossTrackAndHead)
{
    start();
    seek(0, 1, 3, 3);  // LBA (0 * 2 + 1) * 4 + 3 - 1 = 6
    wr(0x1f7, 0x20);
    EXPECT_TRUE(log->has("IDE Read multiple: C=0 H=1 S=3 LBA=6 count=3\n"));
    EXPECT_EQ(rd(0x3f6) & 0x80, 0x80);
    const int expected_lba[] = {6, 7, 8};
    for (int n = 0; n < 3; n++) {
        // 110 us is enough for one sector; the mask 0x89 then checks that busy and error are clear
        // and data request is set.
        advance(0.00011);
        ASSERT_EQ(rd(0x3f6) & 0x89, 0x08) << n;
        std::vector<UINT8> data = read_sector16();
        for (int i = 0; i < 512; i++)
            ASSERT_EQ(data[i], pattern(expected_lba[n], i)) << n << " " << i;
    }
    // The command write lowers the line and each sector raises it. No 0 comes in between because
    // the test polls 0x3f6, which leaves the interrupt alone, unlike 0x1f7.
    EXPECT_EQ(irqs, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(rd(0x3f6) & 0x88, 0x00);  // DRQ clear, no fourth read
    advance(0.001);
    EXPECT_EQ(irqs.size(), 4u);
    // Position after LBA 8 = C1 H0 S1: now at S2.
    EXPECT_EQ(rd(0x1f3), 2);
    EXPECT_EQ(rd(0x1f4), 1);
    EXPECT_EQ(rd(0x1f6) & 0x0f, 1);  // the register keeps the written byte
}

TEST_F(IdeTest, WriteGoesToDifferenceFile)
{
    start();
    seek(1, 0, 1, 2);  // LBA 8, 9
    wr(0x1f7, 0x30);
    for (int n = 0; n < 2; n++) {
        // A write asks for its first sector at once, without any delay. After 128 words of 4 bytes
        // the controller turns busy and stores the sector while time advances.
        ASSERT_EQ(rd(0x3f6) & 0x08, 0x08) << n;
        for (int i = 0; i < 128; i++)
            ide_controller32_0_w(0x1f0 / 4, 0xa0000000u | (UINT32)(n * 0x100 + i), 0);
        EXPECT_EQ(rd(0x3f6) & 0x88, 0x80);
        advance(0.00011);
    }
    EXPECT_EQ(rd(0x3f6) & 0x89, 0x00);  // count done: DRQ clear
    EXPECT_EQ(rd(0x1f1), 0);

    seek(1, 0, 2, 1);
    wr(0x1f7, 0x20);
    advance(0.00011);
    UINT32 first = ide_controller32_0_r(0x1f0 / 4, 0);
    // The second sector was written with n = 1, so LBA 9 begins with 0xa0000100.
    EXPECT_EQ(first, 0xa0000100u);

    // The parent keeps its sectors.
    hdimage_close_all();
    HdImage *parent = hdimage_open("disk.chd", 0, nullptr);
    ASSERT_NE(parent, nullptr);
    UINT8 sector[512];
    ASSERT_EQ(hdimage_read_sectors(parent, 9, 1, sector), 1u);
    // The parent still has 9 x 16 = 144 here, while the written sector starts with a 0 byte.
    EXPECT_EQ(sector[0], pattern(9, 0));
}

TEST_F(IdeTest, MissingImageFailsTransfers)
{
    // Init succeeds even without an image; the failure appears only when a command needs the disk.
    ASSERT_EQ(ide_controller_init(0, &intf, "none.img", 0), 0);
    ide_controller_reset(0);
    seek(0, 0, 1, 1);
    wr(0x1f7, 0x20);
    advance(0.00011);
    EXPECT_EQ(rd(0x3f6) & 0x01, 0x01);
    EXPECT_EQ(rd(0x1f1), 0x80);
}

TEST_F(IdeTest, IdentifyAndSetConfiguration)
{
    start();
    // Set configuration takes its geometry from the registers: head 15 plus 1 gives 16 heads, and
    // the count gives 63 sectors.
    seek(0, 0x0f, 1, 63);
    wr(0x1f7, 0x91);
    EXPECT_TRUE(log->has("IDE Set configuration (16 heads, 63 sectors)\n"));
    EXPECT_EQ(irqs, (std::vector<int>{0, 1}));
    wr(0x1f7, 0xec);
    std::vector<UINT8> id = read_sector16();
    auto word = [&](int n) { return id[n * 2] | id[n * 2 + 1] << 8; };
    EXPECT_EQ(word(0), 0x045a);
    EXPECT_EQ(word(1), CYLS);
    EXPECT_EQ(word(3), 16);
    // Bytes per track: 63 x 512 = 32256 = 0x7e00.
    EXPECT_EQ(word(4), 0x7e00);
    EXPECT_EQ(word(6), 63);
    EXPECT_EQ(word(10), 0x2020);
    EXPECT_EQ(word(20), 0);

    seek(0, 0x0f, 1, 255);
    wr(0x1f7, 0x91);
    wr(0x1f7, 0xec);
    EXPECT_EQ(ide_controller16_0_r(0x1f0 / 2, 0), 0x045a);
    ide_controller16_0_r(0x1f0 / 2, 0);
    ide_controller16_0_r(0x1f0 / 2, 0);
    ide_controller16_0_r(0x1f0 / 2, 0);
    // Word 4 keeps only 16 bits: 255 x 512 = 0x1fe00 becomes 0xfe00. The reads before it step over
    // words 0 to 3.
    EXPECT_EQ(ide_controller16_0_r(0x1f0 / 2, 0), 0xfe00);
}

TEST_F(IdeTest, LbaOfGeometry)
{
    start();
    seek(0, 0x0f, 1, 63);
    wr(0x1f7, 0x91);  // 16 heads x 63 sectors
    struct Case { int c, h, s, lba; };
    // The last case works out as (2 x 16 + 3) x 63 + 5 - 1 = 2209.
    const Case cases[] = {{0, 0, 1, 0}, {1, 0, 1, 1008}, {0, 1, 1, 63}, {2, 3, 5, 2209}};
    for (const Case &k : cases) {
        seek(k.c, k.h, k.s, 1);
        // A write command logs its LBA and then waits for data, so addresses beyond the 32 sectors
        // of the disk can be checked without touching it.
        wr(0x1f7, 0x30);
        char line[96];
        snprintf(line, sizeof line, "LBA=%d count=1\n", k.lba);
        EXPECT_TRUE(log->has(line)) << k.lba;
    }
}

TEST_F(IdeTest, RegistersAndInterrupts)
{
    start();
    wr(0x1f2, 0);
    // A sector count of 0 stands for 256.
    EXPECT_EQ(rd(0x1f2), 256u);
    wr(0x1f7, 0xec);
    ASSERT_EQ(irqs.back(), 1);
    rd(0x3f6);
    EXPECT_EQ(irqs.back(), 1);
    rd(0x1f7);
    EXPECT_EQ(irqs.back(), 0);

    wr(0x1f7, 0xec);
    irqs.clear();
    wr(0x1f7, 0x00);
    EXPECT_TRUE(log->has("IDE unknown command (00)\n"));
    // The interrupt left pending by identify is lowered, and the unknown command raises none of
    // its own.
    EXPECT_EQ(irqs, std::vector<int>{0});

    wr(0x38, 3);
    wr(0x3c, 0x77);
    EXPECT_EQ(rd(0x3c), 0x77u);
    wr(0x38, 20);
    EXPECT_EQ(rd(0x3c), 0u);
    EXPECT_EQ(rd(0x123), 0u);
    EXPECT_TRUE(log->has("unknown IDE read at 123, size=1\n"));

    // Soft reset: busy, then idle after 5 ms.
    wr(0x3f6, 4);
    EXPECT_EQ(rd(0x3f6) & 0xc0, 0x80);
    advance(0.0051);
    EXPECT_EQ(rd(0x3f6), 0x50u);
}

TEST_F(IdeTest, MixedSizeReadsStayInsideSector)
{
    start();
    wr(0x1f7, 0xec);
    // 255 reads of 2 bytes and one of 1 byte use up 511 of the 512 bytes. The 4-byte read then
    // gets the last byte in its low 8 bits and zeros above, and data request ends.
    for (int i = 0; i < 255; i++)
        rd(0x1f0, 2);
    rd(0x1f0, 1);  // offset 511
    EXPECT_EQ(rd(0x1f0, 4) >> 8, 0u);  // only the last byte remains
    EXPECT_EQ(rd(0x3f6) & 0x08, 0x00);
}

}  // namespace

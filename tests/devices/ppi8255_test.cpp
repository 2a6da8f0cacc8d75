// 8255 PPI: port reads and writes under the mode words, port C bit
// set/reset, refused modes and unmapped accesses.
#include <string>
#include <vector>

#include "device_fixture.h"
#include "devices/ppi8255.h"


namespace {

// A recorder per port turns each byte chip 0 drives into text such as "B0=18", and the tests
// compare that list, the count of handler reads and the log with what a control word or port
// access should cause. The fixture empties both records before ppi_start, so whatever they hold
// afterwards came from the chip. Tests that look only at later output empty writes again after the
// mode word, because a mode change itself calls the port handlers.
std::vector<std::string> writes;
int reads;

// The handler gets only an offset and a byte, so the port letter is a template argument and each
// port has its own function.
template <char Port> void record_w(UINT32 offset, UINT8 data)
{
    writes.push_back(std::string(1, Port) + std::to_string(offset) + "=" + std::to_string(data));
}
UINT8 read_5a(UINT32) { reads++; return 0x5a; }

class PpiTest : public DeviceTest {
protected:
    PpiInterface intf{};
    void SetUp() override
    {
        DeviceTest::SetUp();
        writes.clear();
        reads = 0;
        intf.num = 2;
        intf.port_a_r[0] = read_5a;
        intf.port_b_r[0] = read_5a;
        intf.port_a_w[0] = record_w<'A'>;
        intf.port_b_w[0] = record_w<'B'>;
        intf.port_c_w[0] = record_w<'C'>;
        ppi_start(&intf);
    }
};

TEST_F(PpiTest, StartsAllInputWithoutCallingHandlers)
{
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(ppi0_r(0), 0x5a);
    EXPECT_EQ(ppi0_r(2), 0x00);  // no read handler
    EXPECT_EQ(ppi0_r(3), 0xff);
}

TEST_F(PpiTest, AllOutputModeDrivesLatches)
{
    ppi0_w(3, 0x80);
    EXPECT_EQ(writes, (std::vector<std::string>{"A0=0", "B0=0", "C0=0"}));
    writes.clear();
    ppi0_w(1, 0x12);
    EXPECT_EQ(writes, (std::vector<std::string>{"B0=18"}));
    EXPECT_EQ(ppi0_r(1), 0x12);
    EXPECT_EQ(reads, 0);
}

TEST_F(PpiTest, InputBitsDriveOnes)
{
    ppi0_w(3, 0x89);  // port C all input, A and B output
    writes.clear();
    ppi0_w(2, 0x00);
    EXPECT_EQ(writes, (std::vector<std::string>{"C0=255"}));

    // Mode word masks, table of the port C halves.
    struct Case { int mode; int c_driven_after_ff; };
    const Case cases[] = {{0x80, 0xff}, {0x88, 0xff}, {0x81, 0xff}};
    for (const Case &c : cases) {
        ppi0_w(3, c.mode);
        writes.clear();
        ppi0_w(2, 0x00);
        // An input half of port C is driven as ones: 0x88 expects 0xf0, 0x81 expects 0x0f and 0x80
        // expects 0.
        int expected = ((c.mode & 0x08) ? 0xf0 : 0) | ((c.mode & 0x01) ? 0x0f : 0);
        EXPECT_EQ(writes.back(), "C0=" + std::to_string(expected)) << c.mode;
    }
}

TEST_F(PpiTest, PortCBitSetReset)
{
    ppi0_w(3, 0x80);
    writes.clear();
    // With bit 7 clear the word sets or resets one port C bit: bits 1-3 pick it and bit 0 is its
    // value. 0x07 sets bit 3 (8), 0x0f sets bit 7 (136), 0x06 clears bit 3 (128).
    ppi0_w(3, 0x07);
    ppi0_w(3, 0x0f);
    ppi0_w(3, 0x06);
    EXPECT_EQ(writes, (std::vector<std::string>{"C0=8", "C0=136", "C0=128"}));
    EXPECT_EQ(ppi0_r(2), 0x80);
}

TEST_F(PpiTest, BidirectionalPortA)
{
    ppi0_w(3, 0xc0);  // group A mode 2, port B output, port C low output
    writes.clear();
    ppi0_w(0, 0x33);
    EXPECT_EQ(writes, (std::vector<std::string>{"A0=51"}));
    EXPECT_EQ(ppi0_r(0), 0x5a);  // all bits input: pins only
}

TEST_F(PpiTest, RefusedModesChangeNothing)
{
    ppi0_w(3, 0x80);
    ppi0_w(1, 0x12);
    DeviceLog log;
    writes.clear();
    ppi0_w(3, 0xa0);
    ppi0_w(3, 0x84);
    EXPECT_TRUE(writes.empty());
    // The message shows only the refused mode bits, in hex: 0xa0 gives 20.
    EXPECT_TRUE(log.has("8255 chip 0: Setting an unsupported mode 20."));
    EXPECT_TRUE(log.has("8255 chip 0: Setting an unsupported mode 04."));
    EXPECT_EQ(ppi0_r(1), 0x12);
}

TEST_F(PpiTest, UnmappedAccessesAndMissingHandlers)
{
    DeviceLog log;
    EXPECT_EQ(ppi2_r(0), 0xff);
    EXPECT_TRUE(log.has("Attempting to access an unmapped 8255 chip.  PC: 0000\n"));
    EXPECT_EQ(ppi0_r(4), 0xff);
    EXPECT_TRUE(log.has("Attempting to access an invalid 8255 register.  PC: 0000\n"));
    ppi_write(1, 3, 0x80);  // chip 1 has no handlers: silent
    ppi_write(1, 1, 0x44);
    EXPECT_TRUE(log.has("8255 chip 1: Port B is being written to but has no handler."
                        "  PC: 00000000 - 44\n"));
    ppi_set_port_b_w(1, record_w<'B'>);
    ppi_write(1, 1, 0x45);
    EXPECT_EQ(writes.back(), "B0=69");
}

TEST(PpiLimits, ChipCountAboveStorageIsCapped)
{
    // There is no fixture here, so the test resets the chips itself.
    ppi_reset_state();
    PpiInterface intf{};
    intf.num = 9;
    ppi_start(&intf);
    DeviceLog log;
    EXPECT_EQ(ppi_read(4, 0), 0xff);
    EXPECT_TRUE(log.has("unmapped 8255 chip"));
}

}  // namespace

// Serial EEPROM with the 93C46 command set: reads with the dummy bit,
// leading-zero skipping, lock and unlock, writes, erases, busy reads, the
// buffer overflow and oversized interfaces.
#include <string>

#include "device_fixture.h"
#include "devices/eeprom.h"
#include "ui/usrintrf.h"


namespace {

// Drives the serial EEPROM pin by pin, the way a game board would, and checks the bits it returns,
// its log and its stored image. send() selects the chip and clocks a command in, read_bits()
// clocks data out, and end() raises the reset line to finish the command. read_word() joins the
// three into a complete read. SetUp() installs the default interface, with 6 address bits and
// 16-bit words; some tests replace it with their own.
class EepromTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        eeprom_setup(&eeprom_default_interface);
    }
    // Sends a command as '0'/'1' text, framed by the reset line.
    static void send(const std::string &bits)
    {
        eeprom_reset_line_w(0);
        for (char c : bits) {
            // The data line is set before the clock rises, because the chip takes the bit on the
            // low-to-high edge. The reset line stays low afterwards, so the caller can go on to
            // clock data out.
            eeprom_data_line_w(c == '1');
            eeprom_clock_line_w(0);
            eeprom_clock_line_w(1);
        }
    }
    static int read_bits(int n)
    {
        int value = 0;
        for (int i = 0; i < n; i++) {
            eeprom_clock_line_w(0);
            eeprom_clock_line_w(1);
            value = value << 1 | eeprom_data_line_r();
        }
        return value;
    }
    static void end() { eeprom_reset_line_w(1); }
    static std::string bin(int value, int width)
    {
        std::string s;
        for (int i = width - 1; i >= 0; i--)
            s += (value >> i & 1) ? '1' : '0';
        return s;
    }
    static int read_word(int address)
    {
        send("110" + bin(address, 6));
        // The dummy bit is on the line before any further clock, so this check uses up no data
        // bit.
        EXPECT_EQ(eeprom_data_line_r(), 0);  // dummy bit
        int word = read_bits(16);
        end();
        return word;
    }
};

TEST_F(EepromTest, ReadShiftsWordAfterDummyBit)
{
    UINT8 image[8] = {0, 0, 0, 0, 0, 0, 0xa5, 0x3c};
    // Words are stored high byte first: address 3 is bytes 6 and 7, giving 0xa53c.
    eeprom_image_set(image, 8);
    send("110000011");
    EXPECT_EQ(eeprom_data_line_r(), 0);
    EXPECT_EQ(read_bits(16), 0xa53c);
    EXPECT_EQ(read_bits(3), 7);  // no sequential read: 1s after the word
    end();

    send("00110000011");  // leading zeros skipped by '*'
    EXPECT_EQ(eeprom_data_line_r(), 0);
    EXPECT_EQ(read_bits(16), 0xa53c);
    end();
}

TEST_F(EepromTest, WritesNeedUnlock)
{
    DeviceLog log;
    send("101" + bin(5, 6) + bin(0x1234, 16));
    end();
    EXPECT_TRUE(log.has("EEPROM write 1234 to address 05\n"));
    EXPECT_TRUE(log.has("Error: EEPROM is locked\n"));
    EXPECT_EQ(read_word(5), 0xffff);

    send("100110000");
    end();
    EXPECT_TRUE(log.has("EEPROM unlock\n"));
    send("101" + bin(5, 6) + bin(0x1234, 16));
    end();
    EXPECT_EQ(read_word(5), 0x1234);
    int size = 0;
    UINT8 *data = eeprom_image_get(&size);
    // The image is the whole fixed buffer, not the 128 bytes this chip uses. Word 5 sits at bytes
    // 10 and 11.
    EXPECT_EQ(size, 1024);
    EXPECT_EQ(data[10], 0x12);
    EXPECT_EQ(data[11], 0x34);

    send("111" + bin(5, 6));  // erase gives 0, not 0xffff
    end();
    EXPECT_EQ(read_word(5), 0x0000);

    send("100000000");
    end();
    EXPECT_TRUE(log.has("EEPROM lock\n"));
    send("101" + bin(6, 6) + bin(0x1111, 16));
    end();
    EXPECT_EQ(read_word(6), 0xffff);
}

TEST_F(EepromTest, BusyAfterReset)
{
    eeprom_reset_line_w(1);
    // Busy is counted in reads, not in time: five reads give 0 and the sixth gives 1.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(eeprom_data_line_r(), 0) << i;
    EXPECT_EQ(eeprom_data_line_r(), 1);
}

TEST_F(EepromTest, BufferOverflowDropsBits)
{
    DeviceLog log;
    // Zeros alone never complete a command, so they pile up: 39 fit, the 40th is dropped, and the
    // reset then logs the 39 kept.
    send(std::string(39, '0'));
    EXPECT_FALSE(log.has("overflow"));
    send("0");
    EXPECT_TRUE(log.has("error: EEPROM serial buffer overflow\n"));
    end();
    EXPECT_TRUE(log.has("EEPROM reset, buffer = " + std::string(39, '0') + "\n"));
}

TEST_F(EepromTest, SequentialReadMovesOn)
{
    static const EepromInterface seq = {6, 8, "*110", nullptr, nullptr, nullptr, nullptr, 1};
    eeprom_setup(&seq);
    UINT8 image[3] = {0x11, 0x22, 0x33};
    eeprom_image_set(image, 3);
    send("110000001");
    EXPECT_EQ(read_bits(8), 0x22);
    // The chip moves on to address 2 by itself, with no new command or dummy bit in between.
    EXPECT_EQ(read_bits(8), 0x33);
    end();
}

TEST_F(EepromTest, OversizedInterfaceRefused)
{
    // 10 address bits of 16-bit words need 2048 bytes, twice the 1024-byte buffer.
    static const EepromInterface big = {10, 16, "*110", "*101", "*111", nullptr, nullptr, 0};
    eeprom_setup(&big);
    EXPECT_STREQ(ui_message_text(), "EEPROM larger than eeprom allows");
    // The refused chip takes no bits and saves nothing.
    send("1100000000000");
    // Three command bits and ten address bits would be a complete read with a dummy bit of 0; the
    // 1 shows that they were ignored.
    EXPECT_EQ(eeprom_data_line_r(), 1);
}

TEST_F(EepromTest, NvramHandlerFillsAndSaves)
{
    eeprom_nvram_handler(nullptr, 0);
    int size;
    UINT8 *data = eeprom_image_get(&size);
    // 64 words of 16 bits are 128 bytes, and without a file they are filled with 0xff.
    for (int i = 0; i < 128; i++)
        ASSERT_EQ(data[i], 0xff) << i;
}

}  // namespace

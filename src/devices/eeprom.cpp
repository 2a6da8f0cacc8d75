// Serial EEPROM: bits clocked in collect as text that is matched against
// the interface's command patterns; a read shifts its word out MSB first
// after one dummy 0 bit.
#include "devices/eeprom.h"

#include <cstring>

#include "base/errorlog.h"
#include "base/message.h"
#include "base/reset.h"
#include "osd.h"
#include "state.h"

// Emulates one serial EEPROM held in a single static record. After eeprom_setup, the board sets
// the data line and raises the clock. While the reset line is low, that edge either adds the
// latched bit to the command buffer or, once a read command has matched, shifts the output
// register. Data-out then gives the register's current bit, or a ready flag between commands.
// Asserting reset drops a partial command and ends a read.
const EepromInterface eeprom_default_interface = {
    .address_bits = 6,
    .data_bits = 16,
    .cmd_read = "*110",
    .cmd_write = "*101",
    .cmd_erase = "*111",
    .cmd_lock = "*10000xxxx",
    .cmd_unlock = "*10011xxxx",
    .enable_multi_read = 0,
};

namespace {

constexpr int SERIAL_BUFFER_LENGTH = 40;
// A pulse stands for a whole clock cycle, so eeprom_clock_line_w takes it as a rising edge
// whatever the previous level was.
constexpr int PULSE_LINE = 3;

// data_bits here is the output register of a running read; the word width is intf->data_bits. A
// null intf means that no chip is set up, and clocking, loading and saving then leave the contents
// alone.
struct Eeprom {
    const EepromInterface *intf;
    UINT8 data[EEPROM_MAX_BYTES];
    UINT8 serial_buffer[SERIAL_BUFFER_LENGTH];
    int clock_line, reset_line, locked, serial_count, latch;
    int reset_delay, clock_count, data_bits, read_address;
    int sending;
};

Eeprom ee;

// Size in bytes: the default interface gives (16 << 6) / 8 = 128.
int eeprom_size(const EepromInterface *intf)
{
    return (intf->data_bits << intf->address_bits) / 8;
}

char *eeprom_buffer() { return reinterpret_cast<char *>(ee.serial_buffer); }

// Matches the first len characters of buf against the whole of cmd. With "*110" and "0110", the
// star skips the 0 and stops at the first 1, then 1, 1 and 0 match one by one. A null pattern
// never matches, which is how an interface leaves a command out.
bool eeprom_command_match(const char *buf, const char *cmd, int len)
{
    if (!cmd || len == 0)
        return false;
    while (len > 0) {
        char b = *buf, c = *cmd;
        if (b == 0 || c == 0)
            return b == c;
        switch (c) {
        case '0':
        case '1':
            if (b != c)
                return false;
            buf++;
            cmd++;
            len--;
            break;
        case 'x':
        case 'X':
            buf++;
            cmd++;
            len--;
            break;
        case '*': {
            char next = cmd[1];
            if (next != '0' && next != '1')
                return false;
            // The star uses up no bit when the next pattern character fits; it only steps aside.
            // It never backtracks, so the first fitting bit fixes where the command starts.
            if (b == next) {
                cmd++;
            } else {
                buf++;
                len--;
            }
            break;
        }
        default:
            return false;
        }
    }
    // The bits have run out, so this is a match only if the pattern has ended too; a half-received
    // command fails here.
    return *cmd == 0;
}

// The value of n buffer characters read as a binary number.
int eeprom_bits_value(const char *bits, int n)
{
    int value = 0;
    for (int i = 0; i < n; i++)
        value = (value << 1) | (bits[i] == '1');
    return value;
}

// 16-bit words are stored high byte first: word 5 occupies bytes 10 and 11. The address must be
// below 1 << address_bits, which eeprom_setup has checked against the array size.
int eeprom_word(int address)
{
    if (ee.intf->data_bits == 16)
        return ee.data[2 * address] << 8 | ee.data[2 * address + 1];
    return ee.data[address];
}

void eeprom_store(int address, int word)
{
    if (ee.intf->data_bits == 16) {
        ee.data[2 * address] = (UINT8)(word >> 8);
        ee.data[2 * address + 1] = (UINT8)word;
    } else {
        ee.data[address] = (UINT8)word;
    }
}

void eeprom_clear_buffer()
{
    ee.serial_count = 0;
    ee.serial_buffer[0] = 0;
}

// A loaded state may hold any count and buffer: keep the count inside the
// buffer and the text terminated before either is used.
void eeprom_buffer_check()
{
    if (ee.serial_count < 0 || ee.serial_count >= SERIAL_BUFFER_LENGTH)
        ee.serial_count = 0;
    ee.serial_buffer[ee.serial_count] = 0;
}

// Appends one bit and tries each command on the text so far. A matched command empties the buffer,
// so the next bit starts a new one.
void eeprom_shift_bit(int bit)
{
    eeprom_buffer_check();
    // The last place is kept for the terminator, so at most 39 bits collect. Further bits are
    // dropped until the buffer is cleared, as a reset does.
    if (ee.serial_count >= SERIAL_BUFFER_LENGTH - 1) {
        errorlog_printf("error: EEPROM serial buffer overflow\n");
        return;
    }
    char *buf = eeprom_buffer();
    buf[ee.serial_count++] = bit ? '1' : '0';
    buf[ee.serial_count] = 0;

    const EepromInterface *intf = ee.intf;
    int count = ee.serial_count;
    int abits = intf->address_bits, dbits = intf->data_bits;

    // The newest abits characters are the address, so only the text before them is matched. With
    // the default interface, "110000101" completes a read of address 5 on its ninth bit.
    if (count > abits && eeprom_command_match(buf, intf->cmd_read, count - abits)) {
        ee.read_address = eeprom_bits_value(buf + count - abits, abits);
        ee.data_bits = eeprom_word(ee.read_address);
        ee.clock_count = 0;
        // From now on clock edges shift the word out instead of collecting bits, until reset is
        // asserted.
        ee.sending = 1;
        eeprom_clear_buffer();
        errorlog_printf("EEPROM read %04x from address %02x\n", ee.data_bits, ee.read_address);
    } else if (count > abits && eeprom_command_match(buf, intf->cmd_erase, count - abits)) {
        int address = eeprom_bits_value(buf + count - abits, abits);
        errorlog_printf("EEPROM erase address %02x\n", address);
        // A locked chip still consumes the command; only the store is skipped.
        if (ee.locked)
            errorlog_printf("Error: EEPROM is locked\n");
        else
            eeprom_store(address, 0);
        eeprom_clear_buffer();
    } else if (count > abits + dbits &&
               eeprom_command_match(buf, intf->cmd_write, count - abits - dbits)) {
        // The address lies just before the data: a default write has 3 + 6 + 16 = 25 bits, with
        // the address starting 22 characters from the end.
        int address = eeprom_bits_value(buf + count - abits - dbits, abits);
        int word = eeprom_bits_value(buf + count - dbits, dbits);
        errorlog_printf("EEPROM write %04x to address %02x\n", word, address);
        if (ee.locked)
            errorlog_printf("Error: EEPROM is locked\n");
        else
            eeprom_store(address, word);
        eeprom_clear_buffer();
    } else if (eeprom_command_match(buf, intf->cmd_lock, count)) {
        // Lock and unlock patterns span the entire command, with x for bits that do not matter, so
        // no address is split off.
        errorlog_printf("EEPROM lock\n");
        ee.locked = 1;
        eeprom_clear_buffer();
    } else if (eeprom_command_match(buf, intf->cmd_unlock, count)) {
        errorlog_printf("EEPROM unlock\n");
        ee.locked = 0;
        eeprom_clear_buffer();
    }
}

}  // namespace

void eeprom_reset_state()
{
    ee = {};
}
MODULE_RESET(eeprom_reset_state);

// The loaded serial count indexes the serial buffer and the address the
// data.
static void eeprom_state_loaded()
{
    // Without an interface there is no address width to check against.
    if (!ee.intf)
        return;
    const char *fault = nullptr;
    if (ee.serial_count < 0 || ee.serial_count >= SERIAL_BUFFER_LENGTH)
        fault = "serial count";
    else if (ee.read_address < 0 || ee.read_address >= (1 << ee.intf->address_bits))
        fault = "address";
    if (fault) {
        state_save_refuse("eeprom %s out of range", fault);
        return;
    }
    ee.serial_buffer[ee.serial_count] = 0;
}

// Fills the contents with 0xff, so a saved image must be loaded after this call. The interface is
// kept by pointer and must outlive its use here.
void eeprom_setup(const EepromInterface *intf)
{
    ee.intf = intf;
    int size = eeprom_size(intf);
    if (size > EEPROM_MAX_BYTES) {
        message_show("EEPROM larger than eeprom allows");
        ee.intf = nullptr;
        return;
    }
    memset(ee.data, 0xff, (size_t)size);
    eeprom_clear_buffer();
    ee.latch = 0;
    ee.reset_line = 1;
    ee.clock_line = 1;
    ee.read_address = 0;
    ee.sending = 0;
    // A chip that has an unlock command starts locked and ignores writes until it is unlocked.
    ee.locked = intf->cmd_unlock ? 1 : 0;

    state_save_add_u8("eeprom", 0, "data", ee.data, EEPROM_MAX_BYTES);
    state_save_add_u8("eeprom", 0, "serial buffer", ee.serial_buffer, SERIAL_BUFFER_LENGTH);
    state_save_add_int("eeprom", 0, "clock line", &ee.clock_line);
    state_save_add_int("eeprom", 0, "reset line", &ee.reset_line);
    state_save_add_int("eeprom", 0, "locked", &ee.locked);
    state_save_add_int("eeprom", 0, "serial count", &ee.serial_count);
    state_save_add_int("eeprom", 0, "latch", &ee.latch);
    state_save_add_int("eeprom", 0, "reset delay", &ee.reset_delay);
    state_save_add_int("eeprom", 0, "clock count", &ee.clock_count);
    state_save_add_int("eeprom", 0, "data bits", &ee.data_bits);
    state_save_add_int("eeprom", 0, "address", &ee.read_address);
    // Setup can run more than once, but the hook should be registered once.
    if (!state_save_has_load_hook(eeprom_state_loaded))
        state_save_add_load_hook(eeprom_state_loaded);
}

void eeprom_data_line_w(int bit)
{
    ee.latch = bit;
}

void eeprom_clock_line_w(int state)
{
    bool edge = state == PULSE_LINE || (ee.clock_line == 0 && state != 0);
    if (edge && ee.reset_line == 0 && ee.intf) {
        if (ee.sending) {
            const EepromInterface *intf = ee.intf;
            // After the last bit of a word, the next clock loads the following word and shifts it
            // at once, so no dummy bit separates words. The address wraps to 0 at the end.
            if (ee.clock_count == intf->data_bits && intf->enable_multi_read) {
                ee.read_address = (ee.read_address + 1) & ((1 << intf->address_bits) - 1);
                ee.data_bits = eeprom_word(ee.read_address);
                ee.clock_count = 0;
                errorlog_printf("EEPROM read %04x from address %02x\n", ee.data_bits,
                                ee.read_address);
            }
            // Shift in 1s; only the bit at the word width is read out, so
            // keep the register from growing past the int's width.
            ee.data_bits = (int)((((UINT32)ee.data_bits << 1) | 1) & ((2u << intf->data_bits) - 1));
            ee.clock_count++;
        } else {
            eeprom_shift_bit(ee.latch);
        }
    }
    ee.clock_line = state;
}

// Only a nonzero level clears the command and read state; going to 0 just lets clock edges through
// again.
void eeprom_reset_line_w(int state)
{
    ee.reset_line = state;
    if (state == 0)
        return;
    eeprom_buffer_check();
    if (ee.serial_count)
        errorlog_printf("EEPROM reset, buffer = %s\n", eeprom_buffer());
    eeprom_clear_buffer();
    ee.sending = 0;
    ee.reset_delay = 5;
}

// The bit read sits one above the word, so it is 0 before the first clock. For 0x8001, one clock
// makes 0x10003 and bit 16 gives the leading 1. When not sending, the first five reads after a
// reset return 0 for busy, then 1.
int eeprom_data_line_r()
{
    if (ee.sending)
        return ee.intf ? (ee.data_bits >> ee.intf->data_bits) & 1 : 0;
    if (ee.reset_delay > 0) {
        ee.reset_delay--;
        return 0;
    }
    return 1;
}

void eeprom_load(OsdFile *file)
{
    if (ee.intf)
        osd_file_read(file, ee.data, (UINT32)eeprom_size(ee.intf));
}

void eeprom_save(OsdFile *file)
{
    if (ee.intf)
        osd_file_write(file, ee.data, (UINT32)eeprom_size(ee.intf));
}

// Overlong images are cut to the capacity; a shorter one leaves the remaining bytes as they were.
void eeprom_image_set(const UINT8 *data, int length)
{
    if (length > EEPROM_MAX_BYTES)
        length = EEPROM_MAX_BYTES;
    if (length > 0)
        memcpy(ee.data, data, (size_t)length);
}

// Returns the live array, so writing through the pointer changes the chip's contents.
UINT8 *eeprom_image_get(int *size)
{
    if (size)
        *size = EEPROM_MAX_BYTES;
    return ee.data;
}

// Loading sets up the default chip first, so a missing file leaves it filled with 0xff. Saving
// relies on the interface already being set.
void eeprom_nvram_handler(OsdFile *file, int write)
{
    if (write) {
        eeprom_save(file);
        return;
    }
    eeprom_setup(&eeprom_default_interface);
    if (file)
        eeprom_load(file);
}

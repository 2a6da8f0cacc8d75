// A bit-serial EEPROM whose commands are given as bit patterns. The CPU
// drives data-in, clock and reset; data-out gives the read bits, or
// ready/busy between commands.
#pragma once

#include "zytypes.h"

struct OsdFile;

constexpr int EEPROM_MAX_BYTES = 1024;

// Patterns: '0'/'1' must match, 'x' any bit, '*' skips leading bits that
// differ from the next pattern character.
struct EepromInterface {
    int address_bits;
    int data_bits;           // 8 or 16
    const char *cmd_read;
    const char *cmd_write;
    const char *cmd_erase;
    const char *cmd_lock;
    const char *cmd_unlock;
    int enable_multi_read;   // sequential read
};

// 64 x 16 bits with the 93C46 command set.
extern const EepromInterface eeprom_default_interface;

void eeprom_setup(const EepromInterface *intf);
void eeprom_data_line_w(int bit);
void eeprom_clock_line_w(int state);  // 0 clear, 1 assert, 3 pulse
void eeprom_reset_line_w(int state);
int eeprom_data_line_r();
void eeprom_load(OsdFile *file);
void eeprom_save(OsdFile *file);
void eeprom_image_set(const UINT8 *data, int length);
UINT8 *eeprom_image_get(int *size);  // size receives the 1024-byte capacity
void eeprom_nvram_handler(OsdFile *file, int write);

void eeprom_reset_state();

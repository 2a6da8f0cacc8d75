// A game's input ports for the targets that read settings and recordings:
// buttons, a joystick, a reset line, DIP switches, a paddle and a dial.
#pragma once

#include "inptport.h"

namespace fuzz {

inline const InputPortDef game_ports[] = {
    ipd_port_start(),
    ipd_bit(0x01, 0xFF, IPT_BUTTON1),
    ipd_bit(0x02, 0xFF, IPT_COIN1),
    ipd_bit(0x04, 0xFF, IPT_JOYSTICK_UP | IPF_4WAY),
    ipd_bit(0x08, 0xFF, IPT_JOYSTICK_DOWN | IPF_4WAY),
    ipd_bit(0x10, 0xFF, IPT_JOYSTICK_LEFT | IPF_4WAY),
    ipd_bit(0x20, 0xFF, IPT_JOYSTICK_RIGHT | IPF_4WAY),
    ipd_bit(0x40, 0xFF, IPT_BUTTON2 | IPF_PLAYER2 | IPF_RESETCPU),
    ipd_port_start(),
    ipd_dip_name(0x03, 0x02, "Lives"),
    ipd_dip_setting(0x03, "2"),
    ipd_dip_setting(0x02, "3"),
    ipd_dip_name(0x80, 0x80, "Flip"),
    ipd_dip_setting(0x80, "Off"),
    ipd_dip_setting(0x00, "On"),
    ipd_port_start(),
    ipd_analog(0xFF, 0x80, IPT_PADDLE),
    ipd_analog_range(0x10, 0xF0, 50, 4),
    ipd_port_start(),
    ipd_analog(0xFF, 0x00, IPT_DIAL | IPF_PLAYER2),
    ipd_analog_range(0, 0, 100, 8),
    ipd_end(),
};

}  // namespace fuzz

// Volume controller: every write re-evaluates the four channels and calls
// back only for those whose step changed.
#include "devices/volctl.h"

#include "base/errorlog.h"
#include "base/reset.h"

#include "zytypes.h"

namespace {

// Turns register writes into one attenuation step per channel: 0 is full level, each further step
// is 0.5 dB lower, and two extra steps stand for mute and off. A select write picks a channel and
// stores its controls, and later level writes go to that channel. These writes and the enable
// input end in volctl_update, which compares each channel with its stored step and calls the board
// back on a difference. Setup must come first, since the other entry points reject a chip without
// an interface.
constexpr int STEP_MUTE = 64;
constexpr int STEP_OFF = 65;

enum { CTL_ON = 0x04, CTL_FULL = 0x08, CTL_MUTE = 0x10 };

// floor(100 * 10^(-0.5 * step / 20)) for steps 0-64; step 65 is off.
const int volctl_percent[66] = {
    100, 94, 89, 84, 79, 74, 70, 66, 63, 59, 56, 53, 50, 47, 44, 42, 39, 37, 35, 33, 31, 29,
    28,  26, 25, 23, 22, 21, 19, 18, 17, 16, 15, 14, 14, 13, 12, 11, 11, 10, 10, 9,  8,  8,
    7,   7,  7,  6,  6,  5,  5,  5,  5,  4,  4,  4,  3,  3,  3,  3,  3,  2,  2,  2,  2,  0,
};

struct VolumeControllerChip {
    const VolumeControllerInterface *intf;
    int step[4];
    int selected;
    UINT8 level[4];
    UINT8 control[4];
    UINT8 enabled;
};

struct VolumeControllerState {
    VolumeControllerChip chips[VOLCTL_MAX_CHIPS];
};
VolumeControllerState volctl_state;

// Off wins over mute and mute over full level; only then does the level count, with 63 the
// loudest. Level 43 gives step 20, which the table turns into 31 percent.
int volctl_step(const VolumeControllerChip *chip, int ch)
{
    int control = chip->control[ch];
    if (!(control & CTL_ON))
        return STEP_OFF;
    if (control & CTL_MUTE)
        return STEP_MUTE;
    if (control & CTL_FULL)
        return 0;
    return 63 - chip->level[ch];
}

void volctl_update(VolumeControllerChip *chip)
{
    for (int ch = 0; ch < 4; ch++) {
        int step = volctl_step(chip, ch);
        if (step == chip->step[ch])
            continue;
        // Stored before the callback, so a volctl_percent_get made from inside it already sees the
        // new step.
        chip->step[ch] = step;
        if (chip->intf && chip->intf->level_cb)
            chip->intf->level_cb(ch, volctl_percent[step]);
    }
}


// Chip `which`, or NULL with an error-log line for a number out of range
// or a chip never set up.
VolumeControllerChip *volctl_chip(int which, const char *caller)
{
    if (which < 0 || which >= VOLCTL_MAX_CHIPS || !volctl_state.chips[which].intf) {
        errorlog_printf("%s: volume controller %d is not configured\n", caller, which);
        return nullptr;
    }
    return &volctl_state.chips[which];
}

}  // namespace

void volctl_reset_state()
{
    volctl_state = {};
}
MODULE_RESET(volctl_reset_state);

void volctl_setup(int which, const VolumeControllerInterface *intf)
{
    if (which < 0 || which >= VOLCTL_MAX_CHIPS || !intf) {
        errorlog_printf("volctl_setup: no volume controller %d\n", which);
        return;
    }
    // The enable calls below look the chip up through this pointer, so it has to be stored first.
    volctl_state.chips[which].intf = intf;
    volctl_enable_w(which, 0);
    volctl_enable_w(which, 1);
}

void volctl_enable_w(int which, int state)
{
    VolumeControllerChip *chip = volctl_chip(which, "volctl_enable_w");
    if (!chip)
        return;
    chip->enabled = (UINT8)state;
    // Disabling puts the channels at full level, step 0, not at off; volctl_w then ignores writes
    // until the chip is enabled again.
    if (state == 0) {
        for (int ch = 0; ch < 4; ch++) {
            chip->level[ch] = 63;
            chip->control[ch] = (UINT8)(CTL_ON | ch);
        }
    }
    volctl_update(chip);
}

void volctl_w(int which, int data, int select)
{
    VolumeControllerChip *chip = volctl_chip(which, "volctl_w");
    if (!chip)
        return;
    if (!chip->enabled)
        return;
    if (select) {
        chip->selected = data & 3;
        // For example, 0x06 selects channel 2 and switches it on with neither mute nor full level.
        chip->control[chip->selected] = (UINT8)(data & 0x1f);
    } else {
        chip->level[chip->selected] = (UINT8)(data & 0x3f);
    }
    volctl_update(chip);
}

float volctl_db_get(int which, int channel)
{
    const VolumeControllerChip *chip = volctl_chip(which, "volctl_db_get");
    int step = chip ? chip->step[channel & 3] : STEP_OFF;
    // Step 20 gives -10 dB and mute -32 dB; off, or a chip not set up, reads as -256.
    return step == STEP_OFF ? -256.0f : -0.5f * (float)step;
}

int volctl_percent_get(int which, int channel)
{
    const VolumeControllerChip *chip = volctl_chip(which, "volctl_percent_get");
    return volctl_percent[chip ? chip->step[channel & 3] : STEP_OFF];
}

// Four-channel electronic volume controller, up to four chips: each
// channel's 6-bit level (0.5 dB steps) and its on, mute and full-level
// controls become a linear percentage handed to the board's callback.
#pragma once

constexpr int VOLCTL_MAX_CHIPS = 4;

struct VolumeControllerInterface {
    void (*level_cb)(int channel, int percent);  // must be given
};

void volctl_setup(int which, const VolumeControllerInterface *intf);
void volctl_enable_w(int which, int state);
void volctl_w(int which, int data, int select);
float volctl_db_get(int which, int channel);
int volctl_percent_get(int which, int channel);

void volctl_reset_state();

// D-type flip-flops with preset and clear (as the TTL 7474): the board
// drives the inputs and is called back whenever an output changes.
#pragma once

constexpr int FLIPFLOP_MAX = 4;

struct FlipFlopInterface {
    void (*output_cb)();  // called after Q or Q-bar changed; must be given
};

// Flip-flops 0-3; higher numbers are ignored. Outputs start unknown (-1).
void flipflop_setup(int which, const FlipFlopInterface *intf);
// New input levels; -1 leaves that input unchanged. A rising clock with
// neither preset nor clear asserted latches D.
void flipflop_update(int which, int clear, int preset, int clock, int d);
int flipflop_q_r(int which);
int flipflop_q_bar_r(int which);

void flipflop_reset_state();

// Votrax SC-01 speech played from samples: one recorded sample per
// phoneme from the sample set "votrax", on one mixer channel.
#pragma once

void votrax_start(int channel);
void votrax_stop();
void votrax_w(int data);  // low 6 bits phoneme, bits 6-7 intonation
int votrax_status_r();    // 1 while a phoneme plays

void votrax_reset_state();

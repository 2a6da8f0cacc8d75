// High-score saving: the memory ranges of a game's table, loaded once the
// game has written them and saved at the end of each run-loop pass.
#pragma once

// Reads the game's ranges from the high-score description file.
void hiscore_parse_dat(const char *game);
// At machine reset: prepares the ranges and marks the table not loaded.
void hiscore_arm();
// Each frame until the table is loaded.
void hiscore_poll();
// At the end of a run-loop pass: saves the table when it was loaded.
void hiscore_write_close();

// 68000 core: the rows of MOVE.B to a destination with extension words
// (forms in m68k_ops_move.h).
#include "cpu/m68000/m68k_ops_move.h"

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(move_bx, M68kMoveForm<1, 0x1000, 6, 4>);

// 68000 core: the rows of MOVE.B to a destination addressed by a register
// alone (forms in m68k_ops_move.h).
#include "cpu/m68000/m68k_ops_move.h"

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(move_b, M68kMoveForm<1, 0x1000, 0, 6>);

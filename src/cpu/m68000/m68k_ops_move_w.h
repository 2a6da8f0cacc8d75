// 68000 core: the rows of MOVE.W (forms in m68k_ops_move.h).
#include "cpu/m68000/m68k_ops_move.h"

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(move_w, M68kMoveForm<2, 0x3000>);

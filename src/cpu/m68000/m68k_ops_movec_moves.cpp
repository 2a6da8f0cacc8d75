// 68000 core: MOVEC and MOVES.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
M68K_ROW_SET(movec_moves) = {
    M68K_ROWS_END
};

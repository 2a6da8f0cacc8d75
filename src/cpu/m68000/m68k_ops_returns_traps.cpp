// 68000 core: RTE, RTR, RTS, RTD, TRAP, TRAPV, RESET and STOP.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
M68K_ROW_SET(returns_traps) = {
    M68K_ROWS_END
};

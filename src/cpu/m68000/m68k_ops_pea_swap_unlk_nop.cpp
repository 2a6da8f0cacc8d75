// 68000 core: PEA, SWAP, UNLK and NOP.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
M68K_ROW_SET(pea_swap_unlk_nop) = {
    M68K_ROWS_END
};

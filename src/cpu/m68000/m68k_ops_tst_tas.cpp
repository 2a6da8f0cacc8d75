// 68000 core: TST and TAS.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
const M68kOpcodeEntry m68k_rows_tst_tas[] = {
    M68K_ROWS_END
};

// 68000 core: Scc.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
const M68kOpcodeEntry m68k_rows_scc[] = {
    M68K_ROWS_END
};

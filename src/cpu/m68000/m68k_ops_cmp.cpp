// 68000 core: CMP, CMPA, CMPI and CMPM.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
const M68kOpcodeEntry m68k_rows_cmp[] = {
    M68K_ROWS_END
};

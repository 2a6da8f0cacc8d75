// 68000 core: EOR, EORI, EORI to CCR and EORI to SR.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
const M68kOpcodeEntry m68k_rows_eor[] = {
    M68K_ROWS_END
};

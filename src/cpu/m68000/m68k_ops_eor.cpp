// 68000 core: EOR, EORI, EORI to CCR and EORI to SR.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
M68K_ROW_SET(eor) = {
    M68K_ROWS_END
};

// 68000 core: AND, ANDI, ANDI to CCR and ANDI to SR.
#include "cpu/m68000/m68kops.h"

// Rows of this family, in mask-group order (see m68kops.h).
M68K_ROW_SET(and) = {
    M68K_ROWS_END
};

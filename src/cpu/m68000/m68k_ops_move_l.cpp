// 68000 core: the row set of m68k_ops_move_l.h and its jump-table handlers, a unit of their
// own (the execute loop runs the bodies it takes inline from the same header).
#include "cpu/m68000/m68k_ops_move_l.h"

// Z80 core: the execute loop on a fetch run over the whole space.
#include "cpu/z80/z80_loop.h"

namespace z80core {
template bool loop_run<true>();
}

// Z80 core: the execute loop on any other fetch run.
#include "cpu/z80/z80_loop.h"

namespace z80core {
template bool loop_run<false>();
}

#include "z80_testbus.h"
#include "zyla_test.h"
TEST(Z80, Placeholder) { EXPECT_TRUE(z80t_machine_start()); }

/*
 * One test that passes as soon as the test program links.
 */
#include "support/zyla_test.h"

TEST(Build, Links) { SUCCEED(); }

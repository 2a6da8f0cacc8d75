// Test support shared by every test program.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Every test built on ZylaTest starts on a clean machine: the resets the
// modules register where they are defined (base/reset.h) run first, then
// the test program's own hooks (test doubles and fixtures put back).
using test_reset_hook = void (*)();

int test_register_reset(test_reset_hook hook);
void test_reset_all();

// Registers a reset hook at static-initialisation time.
#define ZYLA_TEST_RESET_HOOK(fn) \
    static const int zyla_reset_hook_##fn = test_register_reset(fn)

class ZylaTest : public ::testing::Test {
protected:
    void SetUp() override { test_reset_all(); }
};

// A new empty folder /tmp/zyla-<tag>-XXXXXX for one test's files; empty
// when it cannot be made.
std::string test_temp_dir(const char *tag);

// Folder of the independent test data; empty when it is absent, in which
// case the tests that need it call GTEST_SKIP with a clear message.
std::string test_data_dir(const char *sub = "");

#define ZYLA_REQUIRE_TESTDATA(sub)                                           \
    do {                                                                     \
        if (test_data_dir(sub).empty())                                      \
            GTEST_SKIP() << "independent test data not found: "              \
                         << ZYLA_TESTDATA_DIR << "/" << (sub);               \
    } while (0)

// Test support shared by every test program.
#pragma once

#include <gtest/gtest.h>

#include <string>

// A reset hook puts one module's file-local state back to its start-up
// values. Test files register the hooks of the modules they use; every test
// built on ZylaTest runs them all before it starts.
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

// Folder of the independent test data; empty when it is absent, in which
// case the tests that need it call GTEST_SKIP with a clear message.
std::string test_data_dir(const char *sub = "");

#define ZYLA_REQUIRE_TESTDATA(sub)                                           \
    do {                                                                     \
        if (test_data_dir(sub).empty())                                      \
            GTEST_SKIP() << "independent test data not found: "              \
                         << ZYLA_TESTDATA_DIR << "/" << (sub);               \
    } while (0)

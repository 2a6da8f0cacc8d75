// The choice of drawing path: the widest available one at start, refusals
// that leave the path alone.
#include <gtest/gtest.h>

#include "graphics/drawpath.h"

namespace {

TEST(DrawPath, StartsOnTheWidestAvailablePath)
{
    EXPECT_EQ(draw_path(), draw_path_best());
    EXPECT_TRUE(draw_path_available(DRAW_PATH_SCALAR));
#if defined(__x86_64__)
    EXPECT_TRUE(draw_path_available(DRAW_PATH_SSE2));
    EXPECT_EQ(draw_path_available(DRAW_PATH_AVX2), (bool)__builtin_cpu_supports("avx2"));
#endif
    // Paths count upwards in width, so nothing above the best one may claim to be available. The
    // loop is empty when the best path is the last before DRAW_PATH_COUNT.
    for (int p = draw_path_best() + 1; p < DRAW_PATH_COUNT; p++)
        EXPECT_FALSE(draw_path_available((DrawPath)p)) << p;
}

TEST(DrawPath, UnavailablePathsAreRefusedAndTheChoiceKept)
{
    const DrawPath best = draw_path_best();
    ASSERT_TRUE(draw_path_set(DRAW_PATH_SCALAR));
    EXPECT_EQ(draw_path(), DRAW_PATH_SCALAR);
    // DRAW_PATH_COUNT is one past the last path and -1 is below the first, so both ends of the
    // range check are tried.
    EXPECT_FALSE(draw_path_set(DRAW_PATH_COUNT));
    EXPECT_FALSE(draw_path_set((DrawPath)-1));
    EXPECT_EQ(draw_path(), DRAW_PATH_SCALAR);
    // The choice is global; put the best path back for later tests.
    EXPECT_TRUE(draw_path_set(best));
    EXPECT_EQ(draw_path(), best);
    EXPECT_STREQ(draw_path_name(DRAW_PATH_SCALAR), "scalar");
    EXPECT_STREQ(draw_path_name(DRAW_PATH_SSE2), "sse2");
    EXPECT_STREQ(draw_path_name(DRAW_PATH_AVX2), "avx2");
}

}  // namespace

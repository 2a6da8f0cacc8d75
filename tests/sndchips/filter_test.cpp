// Resampling low-pass filter: designs at known cut-offs and the evaluation
// order of the taps.
#include <gtest/gtest.h>

#include <vector>

#include "sndchips/filter.h"

namespace {

// An empty coef list means that only the order is checked for that cut-off.
struct Design {
    double cutoff;
    int order;
    std::vector<int> coef;   // the leading coefficients expected
};

TEST(FirFilter, DesignsAtKnownCutoffs)
{
    // Coefficients are scaled so that 32768 stands for 1.0, and coef[0] is the centre tap. The
    // order can come out below the 31 asked for, as with 1 and 29 here.
    const Design cases[] = {
        { 0.5, 1, { 32768 } },
        { 0.25, 31, { 16410, 10341, 0, -3176, 0, 1608, 0, -877, 0, 461, 0, -220, 0, 96, 0, -55 } },
        { 0.1, 29, {} },
    };
    for (const Design &d : cases) {
        FirFilter *f = fir_lowpass_design(d.cutoff, 31);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->order, d.order) << "cutoff " << d.cutoff;
        for (size_t i = 0; i < d.coef.size(); i++)
            EXPECT_EQ(f->coef[i], d.coef[i]) << "cutoff " << d.cutoff << " tap " << i;
        fir_free(f);
    }
}

TEST(FirFilter, UnitGainAtDcAndNewestValuePairsWithOutermostTap)
{
    FirFilter *f = fir_lowpass_design(0.25, 31);
    FirState *s = fir_state_alloc();
    fir_state_reset(f, s);
    fir_insert(f, s, 1000);
    // With a single value in the cleared state, only the outermost tap counts: 1000 * -55 =
    // -55000, which shifted right by 15 gives -2.
    EXPECT_EQ(fir_compute(f, s), (1000 * f->coef[f->order / 2]) >> 15);
    // A constant input settles at about the same value.
    for (int i = 0; i < 40; i++)
        fir_insert(f, s, 1000);
    EXPECT_NEAR(fir_compute(f, s), 1000, 2);
    // A negative sum shifts arithmetically.
    fir_state_reset(f, s);
    fir_insert(f, s, -1000);
    EXPECT_EQ(fir_compute(f, s), (-1000 * f->coef[f->order / 2]) >> 15);
    fir_state_free(s);
    fir_free(f);
}

TEST(FirFilter, OrderOnePassesTheNewestValue)
{
    // The single tap is 32768, so multiplying and shifting by 15 returns each value unchanged.
    FirFilter *f = fir_lowpass_design(0.5, 31);
    FirState *s = fir_state_alloc();
    fir_state_reset(f, s);
    for (int v : { 5, -7, 32767 }) {
        fir_insert(f, s, v);
        EXPECT_EQ(fir_compute(f, s), v);
    }
    fir_state_free(s);
    fir_free(f);
}

} // namespace

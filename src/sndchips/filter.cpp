// Resampling low-pass filter design and evaluation.
#include "sndchips/filter.h"

#include <cmath>

#include "base/guardalloc.h"

// The design uses these decimal values of pi and 2 pi, not the full constant.
static const double FIR_PI = 3.1415927;
static const double FIR_2PI = 6.2831854;

// Order 1 leaves only the centre tap: half is 0, so the loop does not run and its division by
// order - 1 is not reached.
FirFilter *fir_lowpass_design(double cutoff, int order)
{
    if (order < 1)
        order = 1;
    if (order > FIR_MAX_ORDER)
        order = FIR_MAX_ORDER;
    FirFilter *f = static_cast<FirFilter *>(guarded_malloc(sizeof(FirFilter)));
    if (!f)
        return nullptr;
    for (INT32 &c : f->coef)
        c = 0;
    int half = (order - 1) / 2;
    double t0 = 2.0 * cutoff;
    f->coef[0] = INT32(t0 * 32768.0);
    double gain = t0;
    for (int i = 1; i <= half; i++) {
        double window = 0.54 - 0.46 * std::cos(FIR_2PI * double(half + i) / double(order - 1));
        double t = std::sin(FIR_2PI * cutoff * i) / (FIR_PI * i) * window;
        f->coef[i] = INT32(t * 32768.0);
        gain += 2.0 * t;
    }
    // gain is the centre tap plus twice each side tap, so the division brings all taps together to
    // a sum of about 32768, unity in Q15.
    for (int i = 0; i <= half; i++)
        f->coef[i] = INT32(f->coef[i] / gain);
    // Outer taps that came out as 0 are dropped to save work. With i = 9 left the order is 19, odd
    // by construction, as the single centre tap in fir_compute needs.
    int i = half;
    while (i > 0 && f->coef[i] == 0)
        i--;
    f->order = 2 * i + 1;
    return f;
}

void fir_free(FirFilter *filter) { guarded_free(filter); }

FirState *fir_state_alloc()
{
    FirState *s = static_cast<FirState *>(guarded_calloc(1, sizeof(FirState)));
    return s;
}

void fir_state_free(FirState *state) { guarded_free(state); }

void fir_state_reset(const FirFilter *filter, FirState *state)
{
    state->index = 0;
    for (int i = 0; i < filter->order; i++)
        state->values[i] = 0;
}

// Pairs the taps of equal distance, from both ends inwards. With order 5 and index 1 it adds
// values[2] + values[1] for coef[2], then values[3] + values[0] for coef[1]; newest then wraps to
// 4, the centre.
int fir_compute(const FirFilter *filter, const FirState *state)
{
    const int n = filter->order;
    const int m = n / 2;
    int newest = state->index;
    int oldest = newest + 1 == n ? 0 : newest + 1;
    // Products stay far below 2^31: values are 16-bit samples scaled by at
    // most 8, coefficients Q15 with a unity sum.
    INT64 sum = 0;
    for (int k = m; k >= 1; k--) {
        sum += INT64(state->values[oldest] + state->values[newest]) * filter->coef[k];
        if (++oldest == n)
            oldest = 0;
        if (--newest < 0)
            newest = n - 1;
    }
    sum += INT64(filter->coef[0]) * state->values[newest];
    return int(INT32(UINT32(UINT64(sum))) >> 15);
}

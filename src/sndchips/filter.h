// The resampling low-pass filter: a Hamming-windowed sinc of at most 31
// taps with Q15 coefficients, evaluated in integer arithmetic.
#pragma once

#include "zytypes.h"

enum { FIR_MAX_ORDER = 31, FIR_COEF_SLOTS = 26, FIR_STATE_SLOTS = 51 };

struct FirFilter {
    INT32 coef[FIR_COEF_SLOTS]; // coef[0] centre tap, coef[i] the taps at distance i
    INT32 order;                // odd, 1 to 31
};

struct FirState {
    INT32 index;                // position of the newest value
    INT32 values[FIR_STATE_SLOTS];
};

// cutoff: pass-band edge as a fraction of the filter's rate (0 < cutoff <= 0.5).
// NULL when the memory is refused.
FirFilter *fir_lowpass_design(double cutoff, int order);
void fir_free(FirFilter *filter);
FirState *fir_state_alloc();
void fir_state_free(FirState *state);
void fir_state_reset(const FirFilter *filter, FirState *state);

inline void fir_insert(const FirFilter *filter, FirState *state, int value)
{
    if (++state->index >= filter->order)
        state->index = 0;
    state->values[state->index] = value;
}

int fir_compute(const FirFilter *filter, const FirState *state);

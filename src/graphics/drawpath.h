// The instruction-set path of the drawing cores, the tile-map span copiers
// and the board video's row writers: the portable scalar loops, SSE2
// (every x86-64 processor) or AVX2. The widest path the processor offers is
// chosen once at start; a test or a benchmark may force another to compare
// them.
#pragma once

enum DrawPath : int { DRAW_PATH_SCALAR, DRAW_PATH_SSE2, DRAW_PATH_AVX2, DRAW_PATH_COUNT };

struct DrawPathState {
    DrawPath path;
};
extern DrawPathState draw_path_state;

// The path in use.
inline DrawPath draw_path() { return draw_path_state.path; }
// Whether this build and this processor can run the path.
bool draw_path_available(DrawPath path);
// The widest available path.
DrawPath draw_path_best();
// Switches to the path; an unavailable one leaves the path unchanged and
// returns false.
bool draw_path_set(DrawPath path);
// "scalar", "sse2", "avx2".
const char *draw_path_name(DrawPath path);

// Run-time choice of the drawing path from the processor's feature bits.
#include "graphics/drawpath.h"

namespace {

// Tests paths from the highest DrawPath value down, so the order of the enum is the order of
// preference and scalar is what remains. The same test guards later switches, which leave the
// state alone when it fails. On builds without SSE2 the vector paths fall to the default case.
bool cpu_has(DrawPath path)
{
    switch (path) {
    case DRAW_PATH_SCALAR:
        return true;
#if defined(__x86_64__) && defined(__SSE2__)
    case DRAW_PATH_SSE2:
        return true;
    case DRAW_PATH_AVX2:
        // The feature query needs data this call fills in, and the first query comes during static
        // initialisation, possibly before the runtime has done so.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

DrawPath best_path()
{
    for (int p = DRAW_PATH_COUNT - 1; p > DRAW_PATH_SCALAR; p--)
        if (cpu_has((DrawPath)p))
            return (DrawPath)p;
    return DRAW_PATH_SCALAR;
}

}  // namespace

// The choice is made before any drawing: at static initialisation.
DrawPathState draw_path_state = {.path = best_path()};

bool draw_path_available(DrawPath path)
{
    return path >= DRAW_PATH_SCALAR && path < DRAW_PATH_COUNT && cpu_has(path);
}

DrawPath draw_path_best() { return best_path(); }

bool draw_path_set(DrawPath path)
{
    if (!draw_path_available(path))
        return false;
    draw_path_state.path = path;
    return true;
}

const char *draw_path_name(DrawPath path)
{
    switch (path) {
    case DRAW_PATH_SCALAR:
        return "scalar";
    case DRAW_PATH_SSE2:
        return "sse2";
    case DRAW_PATH_AVX2:
        return "avx2";
    default:
        return "?";
    }
}

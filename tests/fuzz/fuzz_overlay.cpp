// Fuzz target: artwork: the input as the overlay and backdrop PNG pictures
// (with the screen location their text chunk gives), scaled to the screen
// and composed with it; and the same bytes as a driver's overlay list of
// rectangles and discs (coordinates within a byte, as the drivers' lists
// stay near the screen), scaled by its frame row, built and composed.
#include <sys/stat.h>

#include <vector>

#include "common.h"
#include "fuzz_support.h"
#include "graphics/artwork.h"
#include "graphics/pixel.h"
#include "osd.h"

static fuzz::GameMachine *game;

static void compose(Bitmap *screen)
{
    if (Bitmap *art = artwork_bitmap())
        artwork_compose_frame(art, screen);
}

static void run_depth(const uint8_t *data, size_t size, int depth)
{
    Bitmap *screen = osd_alloc_bitmap(64, 48, -depth, 0);
    bitmap_install_pixel_functions(screen);
    for (int y = 0; y < screen->height; y++)
        for (int x = 0; x < screen->width; x++)
            screen->plot(screen, x, y, (UINT32)(x * 5 + y * 3) & (depth == 32 ? 0xFFFFFF : 0x7FFF));
    Machine->scrbitmap = screen;
    Machine->color_depth = depth;

    int where[6];
    artwork_get_screen_location("fuzz", where);
    overlay_load("fuzz", 0);
    backdrop_load("fuzz.PNG", 0);
    compose(screen);
    artwork_reset();

    std::vector<OverlayEntry> list;
    for (size_t at = 0; at + 8 <= size && list.size() < 16; at += 8) {
        const uint8_t *b = data + at;
        OverlayEntry e = {.x1 = (INT8)b[0], .x2 = (INT8)b[1], .y1 = (INT8)b[2], .y2 = (INT8)b[3],
                          .red = b[4], .green = b[5], .blue = b[6],
                          .alpha = (UINT16)(b[7] == 0xFF ? OVERLAY_DEFAULT_ALPHA : b[7])};
        if (e.x1 < 0)
            break;
        list.push_back(e);
    }
    list.push_back(OverlayEntry{.x1 = -1});
    if (size > 0 && (data[0] & 1))
        overlay_list_scale(list.data(), 64, 48);
    overlay_create(list.data(), 0);
    compose(screen);
    artwork_reset();
    bitmap_delete(screen);
    Machine->scrbitmap = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("overlay", argc, argv);
    game = new fuzz::GameMachine("gradius2");
    fileio_set_option("artwork_directory", fuzz::scratch_dir().c_str());
    if (mkdir("gradius2", 0755) != 0)
        exit(1);
    core_options.use_artwork = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::write_file("gradius2/fuzz.png", data, size);
    fuzz::write_file("gradius2/fuzz.PNG", data, size);
    run_depth(data, size, 15);
    run_depth(data, size, 32);
    return 0;
}

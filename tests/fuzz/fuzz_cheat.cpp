// Fuzz target: the cheat file: the game's lines, their fields and type
// codes, each cheat switched on and run for a few frames over two CPUs'
// memory, its watches added, and the first cheat saved back.
#include <cstring>

#include "fuzz_support.h"
#include "input.h"
#include "osd.h"
#include "ui/cheat.h"

static fuzz::GameMachine *game;
static UINT8 ram[2][0x10000];

static UINT8 ram_read(int cpu, UINT32 address) { return ram[cpu & 1][address & 0xFFFF]; }
static void ram_write(int cpu, UINT32 address, UINT32 data) { ram[cpu & 1][address & 0xFFFF] = (UINT8)data; }
static UINT32 address_bits(int cpu) { return cpu == 0 ? 24 : 16; }
static int databus_width(int cpu) { return cpu == 0 ? 16 : 8; }
static UINT32 endianess(int cpu) { return cpu == 0 ? 1 : 0; }
static int cpu_total() { return 2; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("cheat", argc, argv);
    game = new fuzz::GameMachine("gradius2");
    if (code_init() != 0)
        exit(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::write_file("cheat.dat", data, size);
    memset(ram, 0x5A, sizeof ram);
    // (the engine's reset puts the CPU interface back)
    cheat_cpu_access = {.read_byte = ram_read, .write_byte = ram_write, .address_bits = address_bits,
                        .databus_width = databus_width, .endianess = endianess,
                        .cpu_total = cpu_total};
    static char name[] = "cheat.dat";
    path_options.cheat_file = name;
    cheat_load_all();
    for (int i = 0; i < cheat_count(); i++) {
        cheat_set_active(i, 1);
        if (i < 4)
            cheat_add_watches(i);
    }
    for (int frame = 0; frame < 3; frame++)
        cheat_periodic(nullptr);
    if (cheat_count() > 0) {
        cheat_save(0);
        // the menu's reload: an emptied list, then the files
        cheat_list_clear();
        cheat_load_all();
    }
    cheat_reset();
    return 0;
}

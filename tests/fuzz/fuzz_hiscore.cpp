// Fuzz target: hiscore.dat: the game's block of ranges, the markers planted
// and polled, the .hi file loaded into the ranges and written back.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "ui/hiscore.h"

static UINT8 ram[2][0x10000];

static UINT8 ram_read(int cpu, UINT32 address) { return ram[cpu & 1][address & 0xFFFF]; }
static void ram_write(int cpu, UINT32 address, UINT32 data) { ram[cpu & 1][address & 0xFFFF] = (UINT8)data; }
// Two CPUs of 16-bit address spaces, RAM throughout.
static int range_ok(int cpu, UINT32 address, UINT32 length)
{
    return cpu >= 0 && cpu < 2 && length > 0 && (UINT64)address + length <= 0x10000;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("hiscore", argc, argv);
    new fuzz::GameMachine("gradius2");
    fileio_set_option("hiscore_directory", fuzz::scratch_dir().c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::write_file("hiscore.dat", data, size);
    memset(ram, 0, sizeof ram);
    // (the module's reset puts the CPUs' own maps back)
    hiscore_memory = {.read_byte = ram_read, .write_byte = ram_write, .range_ok = range_ok};
    hiscore_parse_dat("gradius2");
    // A saved table of the ranges' size, which loads, for inputs of even
    // length; else a fixed one, which (of another size) is refused.
    static const char table[] = "ZYLA high scores 0123456789";
    UINT64 total = 0;
    for (const HiscoreRange *r = hiscore_ranges(); r; r = r->next)
        total += r->length;
    if (size % 2 == 0 && total <= (1u << 20)) {
        std::string saved((size_t)total, 0);
        for (size_t i = 0; i < saved.size(); i++)
            saved[i] = table[i % (sizeof table - 1)];
        fuzz::write_file("gradius2.hi", (const uint8_t *)saved.data(), saved.size());
    } else {
        fuzz::write_file("gradius2.hi", (const uint8_t *)table, sizeof table);
    }
    hiscore_arm();
    hiscore_poll();
    // the game writes its markers: the table loads at the next poll
    for (const HiscoreRange *r = hiscore_ranges(); r; r = r->next) {
        ram_write(r->cpu, (UINT32)r->address, (UINT32)r->start_value);
        ram_write(r->cpu, (UINT32)r->address + (UINT32)r->length - 1, (UINT32)r->end_value);
    }
    hiscore_poll();
    hiscore_write_close();
    hiscore_reset();
    return 0;
}

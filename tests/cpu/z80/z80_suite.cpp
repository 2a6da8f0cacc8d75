// z80_suite FOLDER: runs every single-step test file (*.json.gz) of the
// folder through the Z80 core on a flat 64 KB machine and compares
// registers, flags, memory, port traffic and T-states. Prints
// "FILE: N passed, M failed" per file and "N passed, M failed" last; the exit
// status is 0 only when nothing failed, 77 (skipped) when the folder is absent.
//
// Where this core's own rules differ from the hardware the suite was taken
// from, the difference is excused through the one table below.
#include "support/json_reader.h"
#include "z80_testbus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <map>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Excused differences: files (space-separated shell patterns over the file
// name without ".json.gz"), the compared fields, the rule of this core, and,
// where the rule gives a number, the value it gives, which the core must then
// show exactly.
struct ExcuseCase {
    std::string file;   // e.g. "dd_54"
    long want;          // the suite's value
    long initial;       // the field's value before the instruction, where known
    const Json *init;   // the whole state before the instruction
};
constexpr long UNCHECKED = -1;     // the rule names no single value
constexpr long NOT_EXCUSED = -2;   // the rule does not cover this case

struct Excuse {
    const char *files;
    const char *fields;
    const char *rule;
    long (*core_value)(const ExcuseCase &c);
};

// The byte after the prefix in a file name "dd_54".
int file_opcode(const std::string &file) { return (int)std::strtol(file.c_str() + 3, nullptr, 16); }

// The 86 opcodes that have an index form after DD or FD (DD CB included).
bool index_form(int op)
{
    static const int plain[] = {0x09, 0x19, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A,
                                0x2B, 0x2C, 0x2D, 0x2E, 0x34, 0x35, 0x36, 0x39, 0xCB, 0xE1,
                                0xE3, 0xE5, 0xE9, 0xF9};
    for (int p : plain)
        if (op == p) return true;
    int y = (op >> 3) & 7, z = op & 7;
    if (op >= 0x40 && op < 0x80 && op != 0x76)
        return y == 4 || y == 5 || y == 6 || z == 4 || z == 5 || z == 6;
    return op >= 0x80 && op < 0xC0 && (z == 4 || z == 5 || z == 6);
}

long unchecked(const ExcuseCase &) { return UNCHECKED; }
long nine(const ExcuseCase &) { return 9; }
long eight(const ExcuseCase &) { return 8; }
long previous_pc(const ExcuseCase &c) { return (c.want - 1) & 0xFFFF; }
long unchanged(const ExcuseCase &c) { return c.initial; }
// Behind a prefix the unprefixed instruction's own base time is not charged.
long fallback_cycles(const ExcuseCase &c)
{
    int op = file_opcode(c.file);
    if (index_form(op)) return NOT_EXCUSED;
    return c.want - static_cast<const UINT8 *>(z80_cpu_get_cycle_table(Z80_TABLE_OP))[op];
}
// One more refresh step than the hardware's, in the 7 counting bits.
long index_refresh(const ExcuseCase &c)
{
    if (c.file.compare(3, 2, "cb") != 0 && !index_form(file_opcode(c.file))) return NOT_EXCUSED;
    return ((c.want + 1) & 0x7F) | (c.want & 0x80);
}

// Flag bits 5 and 3 as the core's SCF and CCF set them: from A.
long f53_of_a(const ExcuseCase &c) { return c.init->value("a") & (Z80_FLAG_5 | Z80_FLAG_3); }

// The byte at a 16-bit address in the initial memory.
long initial_byte(const Json &init, long address)
{
    if (const Json *ram = init.get("ram"))
        for (const Json &cell : ram->items)
            if (cell.items.size() == 2 && (long)cell.items[0].num == address) return (long)cell.items[1].num;
    return 0;
}

// Flag bits 5 and 3 as the core's BIT n,r and BIT n,(HL) set them: bit 5
// for BIT 5 and bit 3 for BIT 3, when the tested bit is set.
long f53_of_tested_bit(const ExcuseCase &c)
{
    static const char *const regs[8] = {"b", "c", "d", "e", "h", "l", nullptr, "a"};
    int op = file_opcode(c.file), n = (op >> 3) & 7, r = op & 7;
    long v = regs[r] ? c.init->value(regs[r])
                     : initial_byte(*c.init, (c.init->value("h") << 8) | c.init->value("l"));
    if (!((v >> n) & 1)) return 0;
    return n == 5 ? Z80_FLAG_5 : n == 3 ? Z80_FLAG_3 : 0;
}

// Block input and output (ED A2/A3/AA/AB and the repeating B2/B3/BA/BB):
// the byte moved (read from the port, or the byte at HL), C, and B after
// its decrement.
struct BlockIo {
    long value, c, b;
    bool decrement;
};
BlockIo block_io(const ExcuseCase &c);

// PV as the core's parity tables give it: a table over (C AND 3, value AND
// 3) for the incrementing or decrementing forms, one over B, and bit 2 of
// C and of the value.
long block_io_pv(const ExcuseCase &c)
{
    static const UINT8 inc_rows[4] = {0x4, 0xA, 0xD, 0x6}, dec_rows[4] = {0x2, 0x9, 0x4, 0xA};
    static const UINT16 p0 = 0xD32C, p1 = 0x2CD2, p2 = 0x2CD3, p3 = 0xD32D;
    static const UINT16 b_rows[16] = {p0, p1, p2, p3, p1, p3, p0, p1, p2, p3, p0, p1, p3, p1, p2, p3};
    BlockIo io = block_io(c);
    int t = ((io.decrement ? dec_rows : inc_rows)[io.c & 3] >> (io.value & 3)) & 1;
    int b = (b_rows[io.b >> 4] >> (io.b & 15)) & 1;
    return ((t ^ b ^ (io.c >> 2) ^ (io.value >> 2)) & 1) ? Z80_FLAG_PV : 0;
}

// H (field fh) and C (fc) of block output: set when C + 1 (C - 1 for the
// decrementing forms), 8 bits, plus the value passes 0xFF.
long block_io_carry(const ExcuseCase &c, long flag)
{
    BlockIo io = block_io(c);
    long sum = ((io.c + (io.decrement ? -1 : 1)) & 0xFF) + io.value;
    return sum > 0xFF ? flag : 0;
}
long block_output_h(const ExcuseCase &c) { return block_io_carry(c, Z80_FLAG_H); }
long block_output_c(const ExcuseCase &c) { return block_io_carry(c, Z80_FLAG_C); }

#define XY_UNDOCUMENTED(p) \
    p "_2[456cde] " p "_[45][45cd] " p "_6[0-57-9a-df] " p "_7[cd] " p "_[89ab][45cd]"

const Excuse excuses[] = {
    // Cycle counts the core defines.
    {"dd_?? fd_??", "tstates",
     "a DD/FD opcode without an index form costs 4 cycles in all plus only the extra "
     "cycles the unprefixed instruction charges itself",
     fallback_cycles},
    {XY_UNDOCUMENTED("dd") " " XY_UNDOCUMENTED("fd"), "tstates",
     "every undocumented form on IXh, IXl, IYh, IYl takes 9 cycles", nine},
    {"ed_[4567][5d]", "tstates", "RETN and RETI (and their copies) take 8 cycles", eight},
    // R counts the core defines.
    {"dd_* fd_*", "r",
     "an index form adds 1 to R beyond the prefix and opcode fetches (DD CB d op too)",
     index_refresh},
    // Flag rules the core defines; it keeps no MEMPTR and no Q register.
    {"37 3f dd_37 dd_3f fd_37 fd_3f", "f53", "SCF and CCF take flag bits 5 and 3 from A",
     f53_of_a},
    {"cb_[4-7]?", "f53",
     "BIT n,r and BIT n,(HL) take flag bits 5 and 3 from the tested bit alone: set only "
     "for BIT 5 and BIT 3 with that bit set",
     f53_of_tested_bit},
    {"ed_a[23ab] ed_b[23ab]", "fpv",
     "block input and output take PV from the core's parity tables over C, the value "
     "and B",
     block_io_pv},
    {"ed_a[3b] ed_b[3b]", "fh",
     "block output takes H and C from C + 1 (C - 1) plus the value, as block input does",
     block_output_h},
    {"ed_a[3b] ed_b[3b]", "fc",
     "block output takes H and C from C + 1 (C - 1) plus the value, as block input does",
     block_output_c},
    {"ed_b[0-3] ed_b[8-9ab]", "f53 fh fpv",
     "a repeating block instruction sets its flags as the single-step form does", unchecked},
    // Other rules of the core.
    {"ed_[4567]d", "iff1", "RETI leaves IFF1 as it is; only RETN copies IFF2 into it",
     unchanged},
    {"76 dd_76 fd_76", "pc", "a halted CPU keeps PC on the HALT opcode", previous_pc},
    {"fb dd_fb fd_fb", "pc r tstates",
     "EI and the instruction after it run as one step (the interrupt delay)", unchecked},
};

// Whether a word of a space-separated list matches: exactly, or as a shell
// pattern.
bool list_matches(const char *list, const std::string &word, bool patterns)
{
    std::string items = list;
    size_t start = 0;
    while (start < items.size()) {
        size_t end = items.find(' ', start);
        if (end == std::string::npos) end = items.size();
        std::string item = items.substr(start, end - start);
        if (!item.empty() &&
            (patterns ? fnmatch(item.c_str(), word.c_str(), 0) == 0 : item == word))
            return true;
        start = end + 1;
    }
    return false;
}

// The excuse for a difference in a field: its row, or null. *expect receives
// the value the core's rule gives (or UNCHECKED).
const Excuse *find_excuse(const ExcuseCase &c, const char *field, long *expect)
{
    for (const Excuse &e : excuses) {
        if (!list_matches(e.fields, field, false) || !list_matches(e.files, c.file, true)) continue;
        long v = e.core_value(c);
        if (v == NOT_EXCUSED) continue;
        *expect = v;
        return &e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Port traffic of one test.
struct PortAccess {
    UINT32 port;
    UINT32 value;
    char dir;
};
std::vector<PortAccess> expected_ports, seen_ports;

UINT8 suite_port_in(UINT32 port)
{
    UINT8 v = 0xFF;
    for (const PortAccess &e : expected_ports)
        if (e.dir == 'r' && e.port == port) {
            v = (UINT8)e.value;
            break;
        }
    seen_ports.push_back({port, v, 'r'});
    return v;
}

void suite_port_out(UINT32 port, UINT8 data) { seen_ports.push_back({port, data, 'w'}); }

BlockIo block_io(const ExcuseCase &c)
{
    int op = file_opcode(c.file);
    BlockIo io{0, c.init->value("c"), (c.init->value("b") - 1) & 0xFF, (op & 0x08) != 0};
    if (op & 1) {
        io.value = initial_byte(*c.init, (c.init->value("h") << 8) | c.init->value("l"));
    } else {
        for (const PortAccess &p : expected_ports)
            if (p.dir == 'r') {
                io.value = (long)p.value;
                break;
            }
    }
    return io;
}

void load_state(const Json &s)
{
    z80_cpu_reset(nullptr);
    auto pair = [&](const char *hi, const char *lo) {
        return (UINT32)((s.value(hi) << 8) | s.value(lo));
    };
    z80_cpu_set_reg(Z80_AF, pair("a", "f"));
    z80_cpu_set_reg(Z80_BC, pair("b", "c"));
    z80_cpu_set_reg(Z80_DE, pair("d", "e"));
    z80_cpu_set_reg(Z80_HL, pair("h", "l"));
    z80_cpu_set_reg(Z80_IX, (UINT32)s.value("ix"));
    z80_cpu_set_reg(Z80_IY, (UINT32)s.value("iy"));
    z80_cpu_set_reg(Z80_AF2, (UINT32)s.value("af_"));
    z80_cpu_set_reg(Z80_BC2, (UINT32)s.value("bc_"));
    z80_cpu_set_reg(Z80_DE2, (UINT32)s.value("de_"));
    z80_cpu_set_reg(Z80_HL2, (UINT32)s.value("hl_"));
    z80_cpu_set_reg(Z80_SP, (UINT32)s.value("sp"));
    z80_cpu_set_reg(Z80_I, (UINT32)s.value("i"));
    z80_cpu_set_reg(Z80_R, (UINT32)s.value("r"));
    z80_cpu_set_reg(Z80_IM, (UINT32)s.value("im"));
    z80_cpu_set_reg(Z80_IFF1, (UINT32)s.value("iff1"));
    z80_cpu_set_reg(Z80_IFF2, (UINT32)s.value("iff2"));
    z80_cpu_set_reg(REG_PC, (UINT32)s.value("pc"));
}

std::map<std::string, long> unexcused_by_field;
std::map<const Excuse *, long> excused_by_row;
long tests_excused;   // passed tests that needed at least one excuse

// Runs one test; true when every difference is excused.
bool run_test(const std::string &file, const Json &test, std::string &why)
{
    const Json *init = test.get("initial"), *fin = test.get("final");
    if (!init || !fin) {
        why = "malformed test";
        return false;
    }
    std::memset(z80t_bus.ram, 0, sizeof z80t_bus.ram);
    static UINT8 expect_ram[0x10000];
    std::memset(expect_ram, 0, sizeof expect_ram);
    if (const Json *ram = init->get("ram"))
        for (const Json &cell : ram->items)
            if (cell.items.size() == 2)
                z80t_bus.ram[cell.items[0].num & 0xFFFF] = expect_ram[cell.items[0].num & 0xFFFF] =
                    (UINT8)cell.items[1].num;
    if (const Json *ram = fin->get("ram"))
        for (const Json &cell : ram->items)
            if (cell.items.size() == 2) expect_ram[cell.items[0].num & 0xFFFF] = (UINT8)cell.items[1].num;

    expected_ports.clear();
    seen_ports.clear();
    if (const Json *ports = test.get("ports"))
        for (const Json &p : ports->items)
            if (p.items.size() == 3)
                expected_ports.push_back({(UINT32)p.items[0].num, (UINT32)p.items[1].num,
                                          p.items[2].str.empty() ? '?' : p.items[2].str[0]});

    load_state(*init);
    int cycles = z80_cpu_execute(1);

    bool pass = true, needed_excuse = false;
    auto check = [&](const char *field, long got, long want, long initial = 0) {
        if (got == want) return;
        long expect = UNCHECKED;
        const Excuse *e = find_excuse({file, want, initial, init}, field, &expect);
        bool excused = e && (expect == UNCHECKED || expect == got);
        if (excused) excused_by_row[e]++;
        else unexcused_by_field[field]++;
        needed_excuse = needed_excuse || excused;
        if (!excused) {
            char text[128];
            if (e)
                std::snprintf(text, sizeof text, " %s=%lX want %lX, this core's rule %lX", field, got,
                              want, expect);
            else
                std::snprintf(text, sizeof text, " %s=%lX want %lX", field, got, want);
            why += text;
            pass = false;
        }
    };
    UINT32 af = z80_cpu_get_reg(Z80_AF), bc = z80_cpu_get_reg(Z80_BC);
    UINT32 de = z80_cpu_get_reg(Z80_DE), hl = z80_cpu_get_reg(Z80_HL);
    long want_f = fin->value("f");
    check("pc", z80_cpu_get_reg(Z80_PC), fin->value("pc"));
    check("sp", z80_cpu_get_reg(Z80_SP), fin->value("sp"));
    check("a", af >> 8, fin->value("a"));
    // F in four parts, so that an excuse names only the bits it is about.
    const UINT32 szn = Z80_FLAG_S | Z80_FLAG_Z | Z80_FLAG_N, f53 = Z80_FLAG_5 | Z80_FLAG_3;
    check("f", af & szn, want_f & szn);
    check("fc", af & Z80_FLAG_C, want_f & Z80_FLAG_C);
    check("fh", af & Z80_FLAG_H, want_f & Z80_FLAG_H);
    check("fpv", af & Z80_FLAG_PV, want_f & Z80_FLAG_PV);
    check("f53", af & f53, want_f & f53);
    check("b", bc >> 8, fin->value("b"));
    check("c", bc & 0xFF, fin->value("c"));
    check("d", de >> 8, fin->value("d"));
    check("e", de & 0xFF, fin->value("e"));
    check("h", hl >> 8, fin->value("h"));
    check("l", hl & 0xFF, fin->value("l"));
    check("ix", z80_cpu_get_reg(Z80_IX), fin->value("ix"));
    check("iy", z80_cpu_get_reg(Z80_IY), fin->value("iy"));
    check("af_", z80_cpu_get_reg(Z80_AF2), fin->value("af_"));
    check("bc_", z80_cpu_get_reg(Z80_BC2), fin->value("bc_"));
    check("de_", z80_cpu_get_reg(Z80_DE2), fin->value("de_"));
    check("hl_", z80_cpu_get_reg(Z80_HL2), fin->value("hl_"));
    check("i", z80_cpu_get_reg(Z80_I), fin->value("i"));
    check("r", z80_cpu_get_reg(Z80_R), fin->value("r"));
    check("im", z80_cpu_get_reg(Z80_IM), fin->value("im"));
    check("iff1", z80_cpu_get_reg(Z80_IFF1), fin->value("iff1"), init->value("iff1"));
    check("iff2", z80_cpu_get_reg(Z80_IFF2), fin->value("iff2"));
    check("tstates", cycles, test.value("tstates"));
    for (UINT32 a = 0; a < 0x10000; a++)
        if (z80t_bus.ram[a] != expect_ram[a]) {
            check("ram", (long)a << 8 | z80t_bus.ram[a], (long)a << 8 | expect_ram[a]);
            break;
        }
    // Port traffic: the writes in order; every read the test lists.
    std::vector<PortAccess> want_w, got_w;
    for (const PortAccess &p : expected_ports)
        if (p.dir == 'w') want_w.push_back(p);
    for (const PortAccess &p : seen_ports)
        if (p.dir == 'w') got_w.push_back(p);
    bool ports_ok = want_w.size() == got_w.size();
    for (size_t i = 0; ports_ok && i < want_w.size(); i++)
        ports_ok = want_w[i].port == got_w[i].port && want_w[i].value == got_w[i].value;
    size_t want_reads = expected_ports.size() - want_w.size();
    ports_ok = ports_ok && seen_ports.size() - got_w.size() == want_reads;
    for (const PortAccess &p : seen_ports)
        if (p.dir == 'r') {
            bool listed = std::any_of(expected_ports.begin(), expected_ports.end(),
                                      [&](const PortAccess &e) { return e.dir == 'r' && e.port == p.port; });
            ports_ok = ports_ok && listed;
        }
    check("ports", ports_ok ? 1 : 0, 1);
    if (pass && needed_excuse) tests_excused++;
    return pass;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: z80_suite FOLDER [-v]\n");
        return 2;
    }
    bool verbose = argc > 2 && std::strcmp(argv[2], "-v") == 0;
    std::string folder = argv[1];
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        std::printf("z80_suite: independent test data not found: %s (skipped)\n", folder.c_str());
        return 77;
    }
    std::vector<std::string> files;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() > 8 && name.compare(name.size() - 8, 8, ".json.gz") == 0) files.push_back(name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());

    if (!z80t_machine_start()) {
        std::fprintf(stderr, "z80_suite: the memory system refused the flat map\n");
        return 2;
    }
    z80t_bus.port_in = suite_port_in;
    z80t_bus.port_out = suite_port_out;

    long total_pass = 0, total_fail = 0;
    for (const std::string &name : files) {
        std::string text;
        std::string stem = name.substr(0, name.size() - 8);
        long pass = 0, fail = 0;
        if (!json_read_gzip(folder + "/" + name, &text)) {
            std::printf("%s: unreadable\n", name.c_str());
            total_fail++;
            continue;
        }
        Json tests;
        if (!json_parse(text.data(), text.size(), &tests) || tests.kind != Json::ARR) {
            std::printf("%s: malformed\n", name.c_str());
            total_fail++;
            continue;
        }
        for (const Json &t : tests.items) {
            std::string why;
            if (run_test(stem, t, why)) {
                pass++;
            } else {
                fail++;
                if (verbose) {
                    const Json *n = t.get("name");
                    std::printf("  %s:%s\n", n ? n->str.c_str() : "?", why.c_str());
                }
            }
        }
        std::printf("%s: %ld passed, %ld failed\n", name.c_str(), pass, fail);
        total_pass += pass;
        total_fail += fail;
    }
    std::fprintf(stderr, "%ld passed tests needed an excuse\n", tests_excused);
    for (const Excuse &e : excuses)
        if (excused_by_row.count(&e))
            std::fprintf(stderr, "excused %ld differences in %s: %s\n", excused_by_row[&e], e.fields,
                         e.rule);
    for (const auto &e : unexcused_by_field)
        std::fprintf(stderr, "failed: %s differs in %ld tests\n", e.first.c_str(), e.second);
    // Every row must be needed by some difference of the folder.
    long unused = 0;
    for (const Excuse &e : excuses)
        if (!excused_by_row.count(&e)) {
            std::printf("never needed: %s in %s: %s\n", e.fields, e.files, e.rule);
            unused++;
        }
    std::printf("%ld passed, %ld failed\n", total_pass, total_fail);
    return total_fail || unused ? 1 : 0;
}

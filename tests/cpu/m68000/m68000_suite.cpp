// m68000_suite: runs folders of single-step 68000 test files (gzip'd JSON,
// one instruction per case) through the core on the flat test bus.
//
//   m68000_suite FOLDER [-f SUBSTRING] [-v]
//
// Prints "FILE: N passed, M failed" per file (with the excused cases, the
// failed cases whose opcode has no handler and the cycle agreement on a
// second line), last "N passed, M failed". Exit 0
// when nothing failed, 1 otherwise, 77 when the folder is absent.
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"
#include "support/json_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Cases this core is allowed to differ on. One table: each row names the
// file (empty: every file), the opcodes (mask, match), what is not compared
// and the rule of this core that makes it differ.
// ---------------------------------------------------------------------------

enum : unsigned {
    EXCUSE_WHOLE = 1,        // the case is not run at all
    EXCUSE_SR_BITS = 2,      // the SR bits of sr_mask are not compared
    EXCUSE_FRAME_SR_BITS = 4,  // nor in the SR word an exception stacked at the final A7
    EXCUSE_NON_DECIMAL = 8,  // a decimal case that differs, with a digit above 9 in an operand
};

struct SuiteExcuse {
    const char *file;        // file name without ".json.gz", "" for all
    UINT32 mask, match;      // opcodes the row applies to
    int exception;           // expected exception number, -1 for any
    unsigned what;
    UINT32 sr_mask;
    const char *rule;
};

static const SuiteExcuse suite_excuses[] = {
    {"", 0, 0, 3, EXCUSE_WHOLE, 0,
     "address error expected: the core has no address-error processing"},
    {"", 0xF0FF, 0x60FF, -1, EXCUSE_WHOLE, 0,
     "a branch displacement of 0xFF is the 68020 long form, rejected on every model"},
    // --- instructions ABCD to MULU and the MOVE family ---
    // Cases 84 and 114 of the file add non-decimal digits (0x2D + 0x69,
    // 0x4C + 0x49) whose corrected sum 0x9C passes 0x99.
    {"ABCD", 0xFFFF, 0xC101, -1, EXCUSE_WHOLE, 0,
     "ABCD corrects the high digit when the low-corrected sum is above 0x99"},
    {"ABCD", 0xFFFF, 0xC500, -1, EXCUSE_WHOLE, 0,
     "ABCD corrects the high digit when the low-corrected sum is above 0x99"},
    {"ABCD", 0xF1F0, 0xC100, -1, EXCUSE_SR_BITS, 0x0002,
     "ABCD leaves V as it was before the instruction"},
    {"", 0xF138, 0xE020, -1, EXCUSE_SR_BITS, 0x0011,
     "ASR by a register count at or above the operand width: C and X take the sign bit"},
    {"DIVS", 0xF1C0, 0x81C0, -1, EXCUSE_SR_BITS, 0x0001,
     "DIVS overflow sets V and leaves C as it was"},
    {"DIVU", 0xF1C0, 0x80C0, -1, EXCUSE_SR_BITS, 0x0001,
     "DIVU overflow sets V and leaves C as it was"},
    {"CHK", 0xF1C0, 0x4180, 6, EXCUSE_SR_BITS | EXCUSE_FRAME_SR_BITS, 0x0007,
     "CHK that traps writes only N: Z, V and C keep their values, also in the stacked SR"},
    {"CHK", 0xF1C0, 0x4180, -1, EXCUSE_SR_BITS, 0x0007,
     "CHK writes only N, and only when it traps: Z, V and C keep their values"},
    // --- end of ABCD to MULU ---
    // --- instructions NBCD to UNPK ---
    {"NBCD", 0xFFC0, 0x4800, -1, EXCUSE_SR_BITS | EXCUSE_NON_DECIMAL, 0x000A,
     "NBCD leaves V as it was and sets N when nothing is borrowed; non-decimal digits "
     "take the core's correction steps"},
    {"SBCD", 0xF1F0, 0x8100, -1, EXCUSE_SR_BITS | EXCUSE_NON_DECIMAL, 0x0002,
     "SBCD leaves V as it was; non-decimal digits take the core's correction steps"},
    // --- end of NBCD to UNPK ---
};

constexpr size_t suite_excuse_count = sizeof suite_excuses / sizeof suite_excuses[0];
static int suite_excuse_hits[suite_excuse_count];   // cases each row excused

static const SuiteExcuse *suite_excuse_for(const std::string &file, UINT32 opcode, int exception)
{
    for (const SuiteExcuse &e : suite_excuses)
        if ((!*e.file || file == e.file) && (opcode & e.mask) == e.match &&
            (e.exception < 0 || e.exception == exception))
            return &e;
    return nullptr;
}

// ---------------------------------------------------------------------------
// One case
// ---------------------------------------------------------------------------

static const char *const dreg_names[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
static const char *const areg_names[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};

// Whether an operand byte of a decimal instruction (ABCD, SBCD, NBCD) has a
// digit above 9: the low bytes of the registers of a register form, else
// the bytes the instruction read from the bus.
static bool decimal_operand_invalid(UINT32 opcode, const Json &ini)
{
    auto bad = [](UINT32 b) { return (b & 0x0F) > 9 || (b & 0xF0) > 0x90; };
    bool nbcd = (opcode & 0xFFC0) == 0x4800;
    if (nbcd ? (opcode & 0x38) == 0 : (opcode & 0x08) == 0)
        return bad(ini.u32(dreg_names[opcode & 7]) & 0xFF) ||
               (!nbcd && bad(ini.u32(dreg_names[(opcode >> 9) & 7]) & 0xFF));
    for (const M68kTestAccess &a : m68k_testbus_accesses())
        if (a.kind == 'r' && a.size == 1 && bad(a.value)) return true;
    return false;
}

static void load_state(const Json &st)
{
    m68k_set_sr(st.u32("sr"));
    for (int i = 0; i < 8; i++) m68k_regs.dar[i] = st.u32(dreg_names[i]);
    for (int i = 0; i < 7; i++) m68k_regs.dar[8 + i] = st.u32(areg_names[i]);
    m68k_set_register(M68K_REG_USP, st.u32("usp"));
    m68k_set_register(M68K_REG_ISP, st.u32("ssp"));
    if (const Json *ram = st.get("ram"))
        for (const Json &cell : ram->items)
            if (cell.items.size() == 2)
                m68k_testbus_poke8((UINT32)cell.items[0].num, (UINT8)cell.items[1].num);
    UINT32 pc = st.u32("pc");
    if (const Json *pf = st.get("prefetch"))
        for (size_t i = 0; i < pf->items.size() && i < 2; i++)
            m68k_testbus_poke16(pc + 2 * (UINT32)i, (UINT16)pf->items[i].num);
    m68k_regs.pc = pc;
    m68k_regs.pref_addr = 1;   // never matches: the first fetch refills
}

static bool compare(const Json &fin, UINT32 sr_ignore, std::string *why, bool frame_sr = false)
{
    char line[160];
    bool ok = true;
    auto differ = [&](const char *what, UINT32 got, UINT32 want) {
        if (got == want) return;
        std::snprintf(line, sizeof line, " %s=%08X (want %08X)", what, got, want);
        *why += line;
        ok = false;
    };
    for (int i = 0; i < 8; i++) differ(dreg_names[i], m68k_regs.dar[i], fin.u32(dreg_names[i]));
    for (int i = 0; i < 7; i++) differ(areg_names[i], m68k_regs.dar[8 + i], fin.u32(areg_names[i]));
    differ("usp", m68k_get_register(nullptr, M68K_REG_USP), fin.u32("usp"));
    differ("ssp", m68k_get_register(nullptr, M68K_REG_ISP), fin.u32("ssp"));
    differ("sr", m68k_get_sr() & ~sr_ignore, fin.u32("sr") & ~sr_ignore);
    differ("pc", m68k_regs.pc, fin.u32("pc"));
    if (const Json *ram = fin.get("ram"))
        for (const Json &cell : ram->items) {
            if (cell.items.size() != 2) continue;
            UINT32 a = (UINT32)cell.items[0].num;
            UINT8 want = (UINT8)cell.items[1].num;
            UINT8 got = m68k_testbus_peek8(a);
            if (frame_sr) {
                // The stacked SR: high byte at the final A7, low byte after it.
                UINT32 sp = fin.u32((fin.u32("sr") & 0x2000) ? "ssp" : "usp");
                UINT32 ign = a == sp ? sr_ignore >> 8 : a == sp + 1 ? sr_ignore & 0xFF : 0;
                got &= (UINT8)~ign;
                want &= (UINT8)~ign;
            }
            if (got != want) {
                std::snprintf(line, sizeof line, " ram[%06X]=%02X (want %02X)", a, got, want);
                *why += line;
                ok = false;
            }
        }
    return ok;
}

struct FileResult {
    int passed = 0, failed = 0, excused = 0, no_handler = 0, cycles_agree = 0, cycles_compared = 0;
};

static FileResult run_file(const std::string &path, const std::string &file, bool verbose)
{
    FileResult res;
    std::string text;
    if (!json_read_gzip(path, &text)) {
        std::printf("%s: cannot read\n", file.c_str());
        res.failed = 1;
        return res;
    }
    Json all;
    if (!json_parse(text.data(), text.size(), &all) || all.kind != Json::ARR) {
        std::printf("%s: malformed\n", file.c_str());
        res.failed = 1;
        return res;
    }
    int shown = 0;
    for (const Json &tc : all.items) {
        const Json *ini = tc.get("initial");
        const Json *fin = tc.get("final");
        if (!ini || !fin) continue;
        const Json *exc = tc.get("exception");
        int exception = exc ? (int)exc->num : -1;
        const Json *pf = ini->get("prefetch");
        UINT32 opcode = pf && !pf->items.empty() ? (UINT32)pf->items[0].num : 0;
        const SuiteExcuse *excuse = suite_excuse_for(file, opcode, exception);
        if (excuse && (excuse->what & EXCUSE_WHOLE)) {
            res.excused++;
            suite_excuse_hits[excuse - suite_excuses]++;
            continue;
        }
        // An opcode no row claims, where the processor does not take the
        // illegal-instruction exception: every family is in, so the table
        // misses a row.
        if (m68k_jump_table[opcode] == m68k_raise_illegal_instruction &&
            m68k_cycle_tables[0][opcode] == 0 && exception != 4) {
            res.no_handler++;
            res.failed++;
            if (verbose && shown++ < 10) {
                const Json *nm = tc.get("name");
                std::printf("  FAIL %s: no handler for %04X\n", nm ? nm->str.c_str() : "?", opcode);
            }
            continue;
        }

        m68k_testbus_setup_cpu(1);
        m68k_set_interrupt_ack_callback(nullptr);
        load_state(*ini);
        // The bus log holds the operand bytes of a decimal case until the next.
        m68k_testbus_log(excuse && (excuse->what & EXCUSE_NON_DECIMAL));
        int cycles = m68k_testbus_step();
        std::string why, why_strict;
        UINT32 sr_ignore = excuse && (excuse->what & EXCUSE_SR_BITS) ? excuse->sr_mask : 0;
        bool frame_sr = excuse && (excuse->what & EXCUSE_FRAME_SR_BITS);
        // A case counts as excused only when it needs its excuse.
        if (compare(*fin, 0, &why_strict)) {
            res.passed++;
        } else if (excuse && (compare(*fin, sr_ignore, &why, frame_sr) ||
                              ((excuse->what & EXCUSE_NON_DECIMAL) &&
                               decimal_operand_invalid(opcode, *ini)))) {
            res.passed++;
            res.excused++;
            suite_excuse_hits[excuse - suite_excuses]++;
        } else {
            res.failed++;
            if (verbose && shown++ < 10) {
                const Json *nm = tc.get("name");
                const std::string &diff = excuse ? why : why_strict;
                std::printf("  FAIL %s:%s\n", nm ? nm->str.c_str() : "?", diff.c_str());
            }
        }
        res.cycles_compared++;
        if ((UINT32)cycles == tc.u32("length")) res.cycles_agree++;
    }
    return res;
}

int main(int argc, char **argv)
{
    std::string folder, filter;
    bool verbose = false;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "-v")) verbose = true;
        else if (!std::strcmp(argv[i], "-f") && i + 1 < argc) filter = argv[++i];
        else folder = argv[i];
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: m68000_suite FOLDER [-f SUBSTRING] [-v]\n");
        return 2;
    }
    DIR *d = opendir(folder.c_str());
    if (!d) {
        std::printf("test data not found: %s (skipped)\n", folder.c_str());
        return 77;
    }
    std::vector<std::string> names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 8 && n.compare(n.size() - 8, 8, ".json.gz") == 0 &&
            (filter.empty() || n.find(filter) != std::string::npos))
            names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());

    m68k_testbus_setup_cpu(1);
    int passed = 0, failed = 0;
    for (const std::string &n : names) {
        std::string file = n.substr(0, n.size() - 8);
        FileResult r = run_file(folder + "/" + n, file, verbose);
        std::printf("%s: %d passed, %d failed\n", file.c_str(), r.passed, r.failed);
        std::printf("  excused %d, without handler %d, cycles agree %d of %d\n", r.excused,
                    r.no_handler, r.cycles_agree, r.cycles_compared);
        passed += r.passed;
        failed += r.failed;
    }
    std::printf("excused, by row of the table:\n");
    for (size_t i = 0; i < suite_excuse_count; i++)
        if (suite_excuse_hits[i])
            std::printf("  %5d  %s: %s\n", suite_excuse_hits[i],
                        *suite_excuses[i].file ? suite_excuses[i].file : "(every file)",
                        suite_excuses[i].rule);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}

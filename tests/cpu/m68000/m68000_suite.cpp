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
// file (empty: every file), the opcodes (mask, match), the expected
// exception, the rule of this core that makes it differ and, where the rule
// holds only for some operands or states, the test that selects them. A
// case may take several rows; a row is needed when the case fails without
// it, and a full run fails on a row no case needed.
// ---------------------------------------------------------------------------

enum : unsigned {
    EXCUSE_WHOLE = 1,        // the case is not run at all
    EXCUSE_SR_BITS = 2,      // the SR bits of sr_mask are not compared
    EXCUSE_FRAME_SR_BITS = 4,  // nor in the SR word an exception stacked at the final A7
    EXCUSE_NON_DECIMAL = 8,  // a decimal case that differs, with a digit above 9 in an operand
};

// What a rule may look at: the opcode, the initial state and the bus reads
// the instruction made.
struct SuiteCase {
    UINT32 opcode;
    int exception;
    const Json &ini;
};

struct SuiteExcuse {
    const char *file;        // file name without ".json.gz", "" for all
    UINT32 mask, match;      // opcodes the row applies to
    int exception;           // expected exception number, -1 for any
    unsigned what;
    UINT32 sr_mask;
    bool (*applies)(const SuiteCase &c);   // the rule's operands or state; null: every case
    const char *rule;
};

static const char *const dreg_names[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
static const char *const areg_names[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};

static UINT32 initial_dreg(const SuiteCase &c, int n) { return c.ini.u32(dreg_names[n]); }

// The first operand of size bytes the instruction read from the bus.
static bool first_read(int size, UINT32 *value)
{
    for (const M68kTestAccess &a : m68k_testbus_accesses())
        if (a.kind == 'r' && a.size == size) {
            *value = a.value;
            return true;
        }
    return false;
}

// The word source of a word-sized <ea> form: Dn, the immediate word, or the
// word read from memory.
static bool source_word(const SuiteCase &c, UINT32 *value)
{
    UINT32 mode = (c.opcode >> 3) & 7;
    if (mode == 0) {
        *value = initial_dreg(c, c.opcode & 7) & 0xFFFF;
        return true;
    }
    if (mode == 7 && (c.opcode & 7) == 4) {
        const Json *pf = c.ini.get("prefetch");
        if (!pf || pf->items.size() < 2) return false;
        *value = (UINT32)pf->items[1].num & 0xFFFF;
        return true;
    }
    return first_read(2, value);
}

// ASR.B/.W/.L Dx,Dy with a count (Dx mod 64) of at least the operand width.
static bool asr_count_at_least_width(const SuiteCase &c)
{
    UINT32 size = (c.opcode >> 6) & 3;
    if (size == 3) return false;   // the memory form
    return (initial_dreg(c, (c.opcode >> 9) & 7) & 63) >= (8u << size);
}

// A divide whose quotient does not fit 16 bits (a zero divisor traps).
static bool divide_overflows(const SuiteCase &c)
{
    UINT32 divisor;
    if (!source_word(c, &divisor) || divisor == 0) return false;
    UINT32 dividend = initial_dreg(c, (c.opcode >> 9) & 7);
    if ((c.opcode & 0xF1C0) == 0x80C0) return dividend / divisor > 0xFFFF;
    long long q = (long long)(INT32)dividend / (INT16)divisor;
    return q < -32768 || q > 32767;
}

// NBCD of 0 with X clear: nothing is borrowed.
static bool nbcd_borrows_nothing(const SuiteCase &c)
{
    if (c.ini.u32("sr") & 0x10) return false;
    UINT32 operand;
    if ((c.opcode & 0x38) == 0) operand = initial_dreg(c, c.opcode & 7);
    else if (!first_read(1, &operand)) return false;
    return (operand & 0xFF) == 0;
}

static bool takes_no_exception(const SuiteCase &c) { return c.exception < 0; }

static const SuiteExcuse suite_excuses[] = {
    {"", 0, 0, 3, EXCUSE_WHOLE, 0, nullptr,
     "address error expected: the core has no address-error processing"},
    {"", 0xF0FF, 0x60FF, -1, EXCUSE_WHOLE, 0, nullptr,
     "a branch displacement of 0xFF is the 68020 long form, rejected on every model"},
    // --- instructions ABCD to MULU and the MOVE family ---
    {"ABCD", 0xF1F0, 0xC100, -1, EXCUSE_SR_BITS | EXCUSE_NON_DECIMAL, 0x0002, nullptr,
     "ABCD leaves V as it was; non-decimal digits take the core's correction steps"},
    {"", 0xF138, 0xE020, -1, EXCUSE_SR_BITS, 0x0011, asr_count_at_least_width,
     "ASR by a register count at or above the operand width: C and X take the sign bit"},
    {"DIVS", 0xF1C0, 0x81C0, -1, EXCUSE_SR_BITS, 0x0001, divide_overflows,
     "DIVS overflow sets V and leaves C as it was"},
    {"DIVU", 0xF1C0, 0x80C0, -1, EXCUSE_SR_BITS, 0x0001, divide_overflows,
     "DIVU overflow sets V and leaves C as it was"},
    {"CHK", 0xF1C0, 0x4180, 6, EXCUSE_SR_BITS | EXCUSE_FRAME_SR_BITS, 0x0007, nullptr,
     "CHK that traps writes only N: Z, V and C keep their values, also in the stacked SR"},
    {"CHK", 0xF1C0, 0x4180, -1, EXCUSE_SR_BITS, 0x0007, takes_no_exception,
     "CHK writes only N, and only when it traps: Z, V and C keep their values"},
    // --- end of ABCD to MULU ---
    // --- instructions NBCD to UNPK ---
    {"NBCD", 0xFFC0, 0x4800, -1, EXCUSE_SR_BITS | EXCUSE_NON_DECIMAL, 0x0002, nullptr,
     "NBCD leaves V as it was; non-decimal digits take the core's correction steps"},
    {"NBCD", 0xFFC0, 0x4800, -1, EXCUSE_SR_BITS, 0x0008, nbcd_borrows_nothing,
     "NBCD that borrows nothing (0 with X clear) sets N"},
    {"SBCD", 0xF1F0, 0x8100, -1, EXCUSE_SR_BITS | EXCUSE_NON_DECIMAL, 0x0002, nullptr,
     "SBCD leaves V as it was; non-decimal digits take the core's correction steps"},
    // --- end of NBCD to UNPK ---
};

constexpr size_t suite_excuse_count = sizeof suite_excuses / sizeof suite_excuses[0];
static int suite_excuse_hits[suite_excuse_count];   // cases each row was needed for

// Whether a row's opcodes, file and exception cover the case (its operand
// test aside).
static bool suite_excuse_covers(const SuiteExcuse &e, const std::string &file, UINT32 opcode, int exception)
{
    return (!*e.file || file == e.file) && (opcode & e.mask) == e.match &&
           (e.exception < 0 || e.exception == exception);
}

// ---------------------------------------------------------------------------
// One case
// ---------------------------------------------------------------------------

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
    for (int i = 0; i < 8; i++) m68k_regs().dar[i] = st.u32(dreg_names[i]);
    for (int i = 0; i < 7; i++) m68k_regs().dar[8 + i] = st.u32(areg_names[i]);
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
    m68k_regs().pc = pc;
    m68k_regs().pref_addr = 1;   // never matches: the first fetch refills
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
    for (int i = 0; i < 8; i++) differ(dreg_names[i], m68k_regs().dar[i], fin.u32(dreg_names[i]));
    for (int i = 0; i < 7; i++) differ(areg_names[i], m68k_regs().dar[8 + i], fin.u32(areg_names[i]));
    differ("usp", m68k_get_register(nullptr, M68K_REG_USP), fin.u32("usp"));
    differ("ssp", m68k_get_register(nullptr, M68K_REG_ISP), fin.u32("ssp"));
    differ("sr", m68k_get_sr() & ~sr_ignore, fin.u32("sr") & ~sr_ignore);
    differ("pc", m68k_regs().pc, fin.u32("pc"));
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

// Whether the rows that apply to a failed case, taken together, excuse it;
// each row the case needs (fails without) is counted, or every applying
// row where none is needed alone.
static bool excused_case(const std::string &file, const SuiteCase &c, const Json &fin, std::string *why)
{
    std::vector<size_t> rows;
    for (size_t i = 0; i < suite_excuse_count; i++) {
        const SuiteExcuse &e = suite_excuses[i];
        if (!(e.what & EXCUSE_WHOLE) && suite_excuse_covers(e, file, c.opcode, c.exception) &&
            (!e.applies || e.applies(c)))
            rows.push_back(i);
    }
    if (rows.empty()) return false;
    auto passes = [&](size_t without, std::string *diff) {
        UINT32 sr_ignore = 0;
        bool frame_sr = false, non_decimal = false;
        for (size_t i : rows) {
            if (i == without) continue;
            const SuiteExcuse &e = suite_excuses[i];
            if (e.what & EXCUSE_SR_BITS) sr_ignore |= e.sr_mask;
            frame_sr = frame_sr || (e.what & EXCUSE_FRAME_SR_BITS);
            non_decimal = non_decimal || (e.what & EXCUSE_NON_DECIMAL);
        }
        std::string scratch;
        return compare(fin, sr_ignore, diff ? diff : &scratch, frame_sr) ||
               (non_decimal && decimal_operand_invalid(c.opcode, c.ini));
    };
    if (!passes(suite_excuse_count, why)) return false;
    bool any_needed = false;
    for (size_t i : rows)
        if (!passes(i, nullptr)) {
            suite_excuse_hits[i]++;
            any_needed = true;
        }
    if (!any_needed)
        for (size_t i : rows) suite_excuse_hits[i]++;
    return true;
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
        const SuiteExcuse *whole = nullptr;
        for (const SuiteExcuse &e : suite_excuses)
            if (!whole && (e.what & EXCUSE_WHOLE) && suite_excuse_covers(e, file, opcode, exception)) whole = &e;
        if (whole) {
            res.excused++;
            suite_excuse_hits[whole - suite_excuses]++;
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
        // The bus log holds the operands the rules look at, until the next case.
        m68k_testbus_log(true);
        int cycles = m68k_testbus_step();
        std::string why, why_strict;
        if (compare(*fin, 0, &why_strict)) {
            res.passed++;
        } else if (excused_case(file, SuiteCase{opcode, exception, *ini}, *fin, &why)) {
            res.passed++;
            res.excused++;
        } else {
            res.failed++;
            if (verbose && shown++ < 10) {
                const Json *nm = tc.get("name");
                std::printf("  FAIL %s:%s\n", nm ? nm->str.c_str() : "?", (why.empty() ? why_strict : why).c_str());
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
    // On a full run every row must have been needed.
    int unused = 0;
    for (size_t i = 0; filter.empty() && i < suite_excuse_count; i++)
        if (!suite_excuse_hits[i]) {
            std::printf("  never needed: %s: %s\n", *suite_excuses[i].file ? suite_excuses[i].file : "(every file)",
                        suite_excuses[i].rule);
            unused++;
        }
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed || unused ? 1 : 0;
}

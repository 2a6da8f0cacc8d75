// Fuzz target: the 68000's fast paths against its plain rule. From the
// input, one or two 68000s on the real memory system, each with a short
// program of any words placed where the input says (an ordinary place, the
// last 64 bytes of the region, the end of a bank run, odd and even starts,
// PC above 24 bits, ...), a vector table, slice budgets, and a handler at
// an I/O address that does what the input says (nothing, read registers of
// either CPU, reset one, set PC, SR or interrupt lines, move the op-code
// base, write into the code, run or disassemble the other CPU). The same
// machine runs four ways:
//   0  as shipped (the fetch window open, the hot rows inline);
//   1  the fetch window kept shut (every fetch takes the whole prefetch rule);
//   2  every opcode through the jump table;
//   3  every operand access through the adapter's slots (a slot of the
//      record wrapped, so that nothing is reached in place).
// Every slice's end (D0-D7, A0-A7, USP, ISP, PC, PPC, SR, PREF_ADDR,
// PREF_DATA, the cycles used) of both CPUs, everything the handler saw and
// returned, and every byte of the memory behind the CPUs must agree; the
// first difference is printed and ends the run as a crash.
//
// Input, big-endian, missing bytes read as 0. The fields that shape a
// machine of two CPUs and what the handler does come first, so that the
// short inputs a fuzzer starts from reach them:
//   0      machine: bit 0 two 68000s; bits 1-3 region size; bits 4 and 5
//          both set a bank run at BANK_AT (with byte 2 bit 7 a second bank
//          right after it), bit 4 alone makes a start anywhere odd; bit 6
//          with byte 3 bit 6 a RAM block right after the region; bit 7
//          CPU 1 runs the second half of the program words (else CPU 0's
//          words, changed as byte 13 says). Machines with more memory than
//          the region are the rarer ones: a run that leaves the region is
//          a fault of its own.
//   1      bits 0-2 where the program starts (the bank run's end and the RAM
//          block's end bring them in; at the bank's start only with a
//          bank, else at 0x400); bits 3-6 how many
//          handler actions (0-8); bit 7 the region is ROM below 0x400
//   2      bits 0-2 the stack; bits 3-4 the vectors' target (a stub that
//          counts, what is there, the program, a stub that reads the
//          handler); bits 5-6 bank
//          length; bit 7 the op-code copy's words xor 0x0E00 (else 0x0100)
//   3      pending interrupt levels: bits 0-2 CPU 0, bits 3-5 CPU 1; bit 6
//          the op-code base starts on the copy; bit 7 the whole region is
//          each CPU's encrypted range (PC-relative reads take the copy).
//          The memory system keeps an op-code copy at one distance from the
//          data for every block, so the copy is used only on machines whose
//          region is their only memory.
//   4      slice 0: bit 7 which CPU (two 68000s), bits 0-6 budget / 8 (0: 1)
//   5-8    handler action 0: kind, parameter, a word
//   9      bits 0-3 slices - 1
//   10-12  slices 1-3, as slice 0
//   13     PC's bits 24-31 for the start above 24 bits; CPU 1's words xor
//          (byte 13 ^ 1) << 8 (so that a short input's CPUs differ)
//   14     the start's detail: bits 1-5 an offset in words; the start is
//          odd also when bits 0, 6 and 7 are all set (odd PCs come often
//          enough from the programs themselves)
//   15     bits 0-3 how many of each CPU's words stand at 0x400, the rest
//          from the start on
//   16-17  D0
//   18-45  handler actions 1-7, 4 bytes each as action 0
//   46-57  slices 4-15
//   58-    program words (at most 128)
// Each CPU starts from its reset (SP and PC from its vectors) with D0 as
// given, A0 and A4-A6 in the handler's range (A6 odd), A1 0x200, A2 the
// program's start and A3 the bank's.
//
// The seed corpus (corpus/m68k_paths) holds small machines of the faults
// this target was written for; make_m68k_paths_seeds.py (beside this file)
// writes them: /usr/bin/python3 tests/fuzz/make_m68k_paths_seeds.py
// tests/fuzz/corpus/m68k_paths
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cpu/m68000/m68k.h"
#include "cpu/m68000/m68kbus.h"
#include "cpu/m68000/m68kzyla.h"
#include "cpuintrf.h"
#include "fuzz_support.h"
#include "memory.h"
#include "support/fake_memory.h"

namespace {

constexpr UINT32 BANK_AT = 0x200000;
constexpr UINT32 IO_AT = 0x300000;
constexpr UINT32 IO_END = 0x3000FF;
constexpr UINT32 EXTRA_RAM = 0x800;   // the RAM block after the region
constexpr UINT32 BANK2_LENGTH = 0x800;
constexpr int MAX_WORDS = 128;
constexpr int MAX_ACTIONS = 8;
constexpr int MAX_SLICES = 16;
constexpr int WAYS = 4;
constexpr UINT32 HEADER = 58;
// Where the header's fields stand (see the layout above).
constexpr size_t AT_MACHINE = 0, AT_START = 1, AT_STACK = 2, AT_LEVELS = 3, AT_SLICE0 = 4, AT_ACTION0 = 5,
                 AT_SLICES = 9, AT_SLICE1 = 10, AT_XOR = 13, AT_DETAIL = 14, AT_LOW_WORDS = 15, AT_D0 = 16,
                 AT_ACTION1 = 18, AT_SLICE4 = 46;
constexpr size_t slice_at(int i) { return i == 0 ? AT_SLICE0 : i < 4 ? AT_SLICE1 + (i - 1) : AT_SLICE4 + (i - 4); }
constexpr size_t action_at(int i) { return i == 0 ? AT_ACTION0 : AT_ACTION1 + 4 * size_t(i - 1); }

const UINT32 region_sizes[8] = {0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x3000, 0x1800};

struct Action {
    UINT8 kind, p;
    UINT16 w;
};

// The machine an input describes.
struct Rig {
    int cpus;
    UINT32 size;
    bool bank, bank2, extra_ram, rom_low, alt_first, encrypted;
    bool copy_ok;   // the region is the only memory: an op-code copy may be used
    UINT32 bank_length;
    UINT32 start;        // the programs' first byte (CPU address, bits 0-23)
    UINT32 start_pc;     // the reset PC (bits 24-31 may be set)
    UINT32 sp[2];
    int vectors_to;      // 0 a stub, 1 whatever is there, 2 the program, 3 a stub reading the handler
    UINT16 alt_xor;
    int irq[2];
    UINT32 d0;
    int slices;
    UINT8 slice[MAX_SLICES];
    int actions;
    Action action[MAX_ACTIONS];
    UINT32 low_words;   // of each CPU's words, these many stand at 0x400
    std::vector<UINT16> words[2];
};

UINT8 in_byte(const uint8_t *data, size_t size, size_t at) { return at < size ? data[at] : 0; }

Rig decode(const uint8_t *data, size_t size)
{
    auto b = [&](size_t at) { return in_byte(data, size, at); };
    Rig m{};
    UINT8 c0 = b(AT_MACHINE), c1 = b(AT_START), cs = b(AT_STACK), cl = b(AT_LEVELS), cx = b(AT_XOR);
    m.cpus = (c0 & 1) ? 2 : 1;
    m.size = region_sizes[(c0 >> 1) & 7];
    m.bank = (c0 & 0x30) == 0x30;
    m.extra_ram = (c0 & 0x40) && (cl & 0x40);
    m.rom_low = c1 & 0x80;
    m.bank_length = 0x800u * (1 + ((cs >> 5) & 3));
    const bool odd_start = ((c0 & 0x30) == 0x10 && (c1 & 7) == 3) || (b(AT_DETAIL) & 0xC1) == 0xC1;
    const UINT32 d = (b(AT_DETAIL) & 0x3E) | (odd_start ? 1 : 0);
    m.start_pc = 0;
    switch (c1 & 7) {
    case 0: m.start = 0x400 + d; break;
    case 1: m.start = m.size - 64 + d; break;                   // the region's last 64 bytes
    case 2: m.bank = true; m.start = BANK_AT + m.bank_length - 64 + d; break;
    case 3: m.start = ((UINT32(cx) << 8 | (d & ~1u)) % m.size) | (d & 1); break;   // anywhere
    case 4: m.start = 0x400 + d; m.start_pc = UINT32(cx | 1) << 24; break;
    case 5: m.extra_ram = true; m.start = m.size + EXTRA_RAM - 64 + d; break;
    case 6: m.start = 0x800 - 64 + d; break;                    // the end of the first page
    default: m.start = m.bank ? BANK_AT + d : 0x400 + d; break;
    }
    m.bank2 = m.bank && (cs & 0x80);
    m.start_pc |= m.start;
    const UINT32 bank_top = BANK_AT + m.bank_length;
    switch (cs & 7) {
    case 0: m.sp[0] = 0x5F0; m.sp[1] = 0x5F0; break;
    case 1: m.sp[0] = m.sp[1] = m.size; break;
    case 2: m.sp[0] = m.sp[1] = m.size - 0x100; break;
    case 3: m.sp[0] = m.sp[1] = IO_AT + 0x80; break;                // frames into the handler
    case 4: m.sp[0] = m.sp[1] = 0x5F1; break;                       // odd
    case 5: m.sp[0] = m.sp[1] = m.bank ? bank_top : m.size; break;
    case 6: m.sp[0] = m.sp[1] = 0; break;                           // wraps above the map
    default: m.sp[0] = m.sp[1] = m.size + (m.extra_ram ? EXTRA_RAM : 0); break;
    }
    m.vectors_to = (cs >> 3) & 3;
    m.alt_xor = (cs & 0x80) ? 0x0E00 : 0x0100;
    m.irq[0] = cl & 7;
    m.irq[1] = (cl >> 3) & 7;
    m.copy_ok = !m.bank && !m.extra_ram;
    m.alt_first = m.copy_ok && (cl & 0x40);
    m.encrypted = cl & 0x80;
    m.d0 = UINT32(b(AT_D0)) << 8 | b(AT_D0 + 1);
    m.slices = 1 + (b(AT_SLICES) & 15);
    for (int i = 0; i < MAX_SLICES; i++) m.slice[i] = b(slice_at(i));
    m.actions = (c1 >> 3) & 15;
    if (m.actions > MAX_ACTIONS) m.actions = MAX_ACTIONS;
    for (int i = 0; i < MAX_ACTIONS; i++) {
        size_t at = action_at(i);
        m.action[i] = {b(at), b(at + 1), UINT16(b(at + 2) << 8 | b(at + 3))};
    }
    m.low_words = b(AT_LOW_WORDS) & 15;
    std::vector<UINT16> all;
    for (size_t at = HEADER; at + 1 < size && all.size() < MAX_WORDS; at += 2)
        all.push_back(UINT16(data[at] << 8 | data[at + 1]));
    if (m.cpus == 2 && (c0 & 0x80)) {
        size_t half = (all.size() + 1) / 2;
        m.words[0].assign(all.begin(), all.begin() + half);
        m.words[1].assign(all.begin() + half, all.end());
    } else {
        m.words[0] = all;
        m.words[1] = all;
        for (UINT16 &w : m.words[1]) w ^= UINT16((cx ^ 1) << 8);
    }
    return m;
}

// ---------------------------------------------------------------------------
// The memory behind the CPUs: each CPU's region (and its op-code copy), the
// two banks both CPUs map. Allocated at their exact sizes, so that a read
// past one is the sanitizer's.
// ---------------------------------------------------------------------------

struct Memory {
    std::unique_ptr<UINT8[]> region[2], alt[2], bank1, bank2;
    std::vector<UINT8> region_image[2], alt_image[2], bank1_image, bank2_image;
    std::vector<UINT16> extra_words[2];   // program words in the RAM block, from its start
    UINT32 extra_from[2];
};

const Rig *mach;
Memory *mem;

// The host address of the word at CPU address a of CPU c in the images
// (before the memory system is built); null where no image holds it.
UINT8 *image_word(int c, UINT32 a)
{
    a &= 0xFFFFFE;
    if (a + 2 <= mach->size) return &mem->region_image[c][a];
    if (mach->bank && a >= BANK_AT && a - BANK_AT + 2 <= mach->bank_length) return &mem->bank1_image[a - BANK_AT];
    UINT32 b2 = BANK_AT + mach->bank_length;
    if (mach->bank2 && a >= b2 && a - b2 + 2 <= BANK2_LENGTH) return &mem->bank2_image[a - b2];
    return nullptr;
}

void put_image(int c, UINT32 a, UINT16 w)
{
    if (UINT8 *p = image_word(c, a)) std::memcpy(p, &w, 2);   // host-order words
}

void build_images(const Rig &m, Memory &me)
{
    for (int c = 0; c < m.cpus; c++) me.region_image[c].assign(m.size, 0);
    if (m.bank) me.bank1_image.assign(m.bank_length, 0);
    if (m.bank2) me.bank2_image.assign(BANK2_LENGTH, 0);
    // CPU 1 first: where both run from a bank, CPU 0's words stand.
    for (int c = m.cpus - 1; c >= 0; c--) {
        const UINT32 landing = c ? 0x700 : 0x600;
        UINT32 target = m.vectors_to == 2 ? m.start_pc : landing;
        for (UINT32 v = 2; v < 256; v++) {
            put_image(c, 4 * v, UINT16(target >> 16));
            put_image(c, 4 * v + 2, UINT16(target));
        }
        put_image(c, 0, UINT16(m.sp[c] >> 16));
        put_image(c, 2, UINT16(m.sp[c]));
        put_image(c, 4, UINT16(m.start_pc >> 16));
        put_image(c, 6, UINT16(m.start_pc));
        if (m.vectors_to == 0) {
            // ADDQ.L #1,D7; ADDQ.L #2,2(A7); RTE: counts, and returns past a word
            const UINT16 stub[] = {0x5287, 0x54AF, 0x0002, 0x4E73};
            for (UINT32 i = 0; i < 4; i++) put_image(c, landing + 2 * i, stub[i]);
        } else if (m.vectors_to == 3) {
            // TST.W (A4); ADDQ.L #2,2(A7); RTE: every exception reaches the handler
            const UINT16 stub[] = {0x4A54, 0x54AF, 0x0002, 0x4E73};
            for (UINT32 i = 0; i < 4; i++) put_image(c, landing + 2 * i, stub[i]);
        }
        me.extra_words[c].clear();
        me.extra_from[c] = 0;
        // Where each word stands: the first few at 0x400, the rest on from
        // the start.
        auto word_at = [&](size_t i) {
            return i < m.low_words ? 0x400 + 2 * UINT32(i) : (m.start & ~1u) + 2 * UINT32(i - m.low_words);
        };
        for (size_t i = 0; i < m.words[c].size(); i++) {
            UINT32 a = word_at(i);
            if (m.extra_ram && a >= m.size && a + 2 <= m.size + EXTRA_RAM) {
                if (me.extra_words[c].empty()) me.extra_from[c] = a;
                me.extra_words[c].push_back(m.words[c][i]);
            }
            put_image(c, a, m.words[c][i]);
        }
        // The op-code copy: the region with the program's words changed.
        me.alt_image[c] = me.region_image[c];
        for (size_t i = 0; i < m.words[c].size(); i++) {
            UINT32 a = word_at(i);
            UINT16 w = UINT16(m.words[c][i] ^ m.alt_xor);
            if (a + 2 <= m.size) std::memcpy(&me.alt_image[c][a], &w, 2);
        }
    }
    for (int c = 0; c < m.cpus; c++) {
        me.region[c].reset(new UINT8[m.size]);
        me.alt[c].reset(new UINT8[m.size]);
    }
    if (m.bank) me.bank1.reset(new UINT8[m.bank_length]);
    if (m.bank2) me.bank2.reset(new UINT8[BANK2_LENGTH]);
}

void load_images(const Rig &m, Memory &me)
{
    for (int c = 0; c < m.cpus; c++) {
        std::memcpy(me.region[c].get(), me.region_image[c].data(), m.size);
        std::memcpy(me.alt[c].get(), me.alt_image[c].data(), m.size);
    }
    if (m.bank) std::memcpy(me.bank1.get(), me.bank1_image.data(), m.bank_length);
    if (m.bank2) std::memcpy(me.bank2.get(), me.bank2_image.data(), BANK2_LENGTH);
}

// ---------------------------------------------------------------------------
// What a run records: every slice's end and every handler call, then the
// memory. Runs are compared word by word.
// ---------------------------------------------------------------------------

struct Run {
    std::vector<UINT32> trace;   // tagged records, see note()
    std::vector<UINT8> memory;
};

Run *run;

enum Tag : UINT32 { SLICE = 0x51000000, REGS = 0x52000000, CALL = 0x43000000, SEEN = 0x53000000 };

void note(UINT32 tag, UINT32 v) { run->trace.push_back(tag); run->trace.push_back(v); }

const int reg_ids[] = {M68K_PC, REG_PREVIOUSPC, M68K_SR, M68K_PREF_ADDR, M68K_PREF_DATA, M68K_USP, M68K_ISP,
                       M68K_D0, M68K_D0 + 1, M68K_D0 + 2, M68K_D0 + 3, M68K_D0 + 4, M68K_D0 + 5, M68K_D0 + 6,
                       M68K_D0 + 7, M68K_A0, M68K_A0 + 1, M68K_A0 + 2, M68K_A0 + 3, M68K_A0 + 4, M68K_A0 + 5,
                       M68K_A0 + 6, M68K_A0 + 7, REG_PC};
constexpr int REG_COUNT = int(sizeof reg_ids / sizeof reg_ids[0]);
const char *const reg_names[] = {"PC", "PPC", "SR", "PREF_ADDR", "PREF_DATA", "USP", "ISP", "D0", "D1", "D2",
                                 "D3", "D4", "D5", "D6", "D7", "A0", "A1", "A2", "A3", "A4", "A5", "A6",
                                 "A7", "PC24"};

void note_registers(int c)
{
    for (int i = 0; i < REG_COUNT; i++) note(REGS | UINT32(c << 8) | UINT32(i), cpunum_get_reg(c, reg_ids[i]));
}

// ---------------------------------------------------------------------------
// The handler at IO_AT: each call (read or write, either CPU) takes the next
// action of the input's list, in turn.
// ---------------------------------------------------------------------------

int calls;
bool running[2];
int depth;

int other_of(int c) { return mach->cpus == 2 ? 1 - c : c; }

// The CPU's view is its region (not a bank, the RAM block or a copy).
bool view_on(int c, const UINT8 *base)
{
    if (c == active_memory.context_cpu) return active_memory.opcode_arg_base == mem->region[c].get() &&
                                               active_memory.last_opcode_entry == MH_RAM &&
                                               (active_memory.opcode_base == base);
    const MemoryContext &x = memory_state.contexts[c];
    return x.opcode_arg_base == mem->region[c].get() && x.last_opcode_entry == MH_RAM && x.opcode_base == base;
}

// The host address of the word at CPU address a of CPU c in the live memory.
UINT8 *live_word(int c, UINT32 a)
{
    a &= 0xFFFFFE;
    if (a + 2 <= mach->size) return mem->region[c].get() + a;
    if (mach->bank && a >= BANK_AT && a - BANK_AT + 2 <= mach->bank_length) return mem->bank1.get() + (a - BANK_AT);
    UINT32 b2 = BANK_AT + mach->bank_length;
    if (mach->bank2 && a >= b2 && a - b2 + 2 <= BANK2_LENGTH) return mem->bank2.get() + (a - b2);
    if (mach->extra_ram && a >= mach->size && a + 2 <= mach->size + EXTRA_RAM)
        return memory_find_ram_pointer(c, a);
    return nullptr;
}

UINT32 act(int self, UINT32 offset, UINT32 written)
{
    // A handler's action can call the handler again (an interrupt it lets
    // in pushes its frame into the handler's range): a few deep, no more.
    if (mach->actions == 0 || depth > 3) return 0;
    const Action &a = mach->action[calls++ % mach->actions];
    const int other = other_of(self);
    const int target = (a.p & 0x80) ? self : other;
    UINT32 seen = a.w;
    note(CALL | UINT32(self << 16) | UINT32(a.kind % 16), offset << 16 | (written & 0xFFFF));
    switch (a.kind % 16) {
    case 0: break;
    case 1: seen = cpunum_get_reg(self, reg_ids[a.p % REG_COUNT]); break;
    case 2: seen = cpunum_get_reg(other, reg_ids[a.p % REG_COUNT]); break;
    case 3: cpunum_reset(target, nullptr, nullptr); break;
    case 4: cpunum_set_reg(target, M68K_PC, (a.p & 0x40) ? mach->start_pc + (INT16)a.w : a.w); break;
    case 5: cpunum_set_reg(target, M68K_SR, a.w); break;
    case 6:
    case 7: {   // an interrupt line asserted or cleared
        cpu_push_context(a.kind % 16 == 6 ? other : self);
        activecpu_set_irq_line(a.p & 7, (a.p & 8) ? INTERNAL_ASSERT_LINE : INTERNAL_CLEAR_LINE);
        cpu_pop_context();
        break;
    }
    case 8: {   // the op-code base moved to the copy, or back
        UINT8 *region = mem->region[target].get(), *alt = mem->alt[target].get();
        if (!mach->copy_ok) break;
        if (view_on(target, region)) memory_set_opcode_base(target, alt);
        else if (view_on(target, alt)) memory_set_opcode_base(target, region);
        break;
    }
    case 9: {   // a word written into the code near PC, behind the CPU's back
        UINT32 pc = cpunum_get_reg(target, M68K_PC) & 0xFFFFFF;
        if (UINT8 *p = live_word(target, pc + 2 * (INT8)a.p)) {
            UINT16 w = a.w;
            std::memcpy(p, &w, 2);
        }
        break;
    }
    case 10:
        if (!running[other] && depth == 1) {
            depth++;
            running[other] = true;
            seen = (UINT32)cpunum_execute(other, 1 + (a.w & 0x1FF));
            running[other] = false;
            depth--;
        }
        break;
    case 11: {
        char text[16];
        cpunum_dasm(target, text, cpunum_get_reg(target, M68K_PC) + (INT8)a.p);
        seen = UINT32(text[1]) << 24 | UINT32(text[2]) << 16 | UINT32(text[3]) << 8 | UINT32(text[4]);
        break;
    }
    case 12: seen = (UINT32)activecpu_get_icount(); break;
    case 13: cpunum_set_reg(target, M68K_D0 + (a.p & 7), a.w); break;
    case 14:
        if (a.p & 1) m68k_cut_slice();
        break;
    default: cpunum_set_reg(target, M68K_A0 + (a.p & 7), mach->start_pc + (INT16)a.w); break;
    }
    note(SEEN, seen);
    return seen;
}

UINT16 io_read(UINT32 offset, UINT16)
{
    depth++;
    UINT32 v = act(cpu_getactivecpu(), offset, 0xFFFF);
    depth--;
    return UINT16(v);
}

void io_write(UINT32 offset, UINT16 data, UINT16)
{
    depth++;
    act(cpu_getactivecpu(), offset, data);
    depth--;
}

// The record of way 3: the word slots wrapped (the byte read stays the
// memory system's, so that a switch keeps the record).
UINT16 slot_read_word(UINT32 a) { return mem_read_word_a24d16be(a); }
UINT32 slot_read_long(UINT32 a) { return m68k_read_long_a24d16be(a); }
void slot_write_byte(UINT32 a, UINT8 v) { mem_write_byte_a24d16be(a, v); }
void slot_write_word(UINT32 a, UINT16 v) { mem_write_word_a24d16be(a, v); }
void slot_write_long(UINT32 a, UINT32 v) { m68k_write_long_a24d16be(a, v); }

// ---------------------------------------------------------------------------
// One way's run
// ---------------------------------------------------------------------------

void discard_registration(const char *, int, const char *, void *, int, UINT32) {}
const MemoryStateSink discard_sink = {discard_registration};

// Whether every opcode goes through the table: the ways are ordered so that
// it changes once an input.
bool table_dispatch;

void run_way(const Rig &m, Memory &me, int way, Run &out)
{
    run = &out;
    calls = 0;
    depth = 0;
    running[0] = running[1] = false;
    load_images(m, me);

    MemReadEntry reads[2][8];
    MemWriteEntry writes[2][8];
    MemoryCpuConfig cfg[2];
    for (int c = 0; c < m.cpus; c++) {
        int r = 0, w = 0;
        reads[c][r++] = MEMORY_READ_MAP16;
        writes[c][w++] = MEMORY_WRITE_MAP16;
        reads[c][r++] = {0, m.size - 1, MemHandler(MH_RAM)};
        writes[c][w++] = {m.rom_low ? 0x400u : 0u, m.size - 1, MemHandler(MH_RAM)};
        if (m.extra_ram) {
            reads[c][r++] = {m.size, m.size + EXTRA_RAM - 1, MemHandler(MH_RAM)};
            writes[c][w++] = {m.size, m.size + EXTRA_RAM - 1, MemHandler(MH_RAM)};
        }
        if (m.bank) {
            reads[c][r++] = {BANK_AT, BANK_AT + m.bank_length - 1, MemHandler(MH_BANK(1))};
            writes[c][w++] = {BANK_AT, BANK_AT + m.bank_length - 1, MemHandler(MH_BANK(1))};
        }
        if (m.bank2) {
            UINT32 b2 = BANK_AT + m.bank_length;
            reads[c][r++] = {b2, b2 + BANK2_LENGTH - 1, MemHandler(MH_BANK(2))};
            writes[c][w++] = {b2, b2 + BANK2_LENGTH - 1, MemHandler(MH_BANK(2))};
        }
        reads[c][r++] = {IO_AT, IO_END, MemHandler(io_read)};
        writes[c][w++] = {IO_AT, IO_END, MemHandler(io_write)};
        reads[c][r] = MAP_END;
        writes[c][w] = MAP_END;
        cfg[c] = fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads[c], writes[c], me.region[c].get(), m.size);
    }
    if (fake_memory_build(cfg, m.cpus) != 1) {
        fprintf(stderr, "the memory system refused the machine\n");
        abort();
    }
    if (m.bank) bank_base[1] = me.bank1.get();
    if (m.bank2) bank_base[2] = me.bank2.get();
    memory_refresh_host_bases();
    for (int c = 0; c < m.cpus; c++) {
        UINT32 a = me.extra_from[c];
        for (UINT16 w : me.extra_words[c]) {
            if (UINT8 *p = memory_find_ram_pointer(c, a)) std::memcpy(p, &w, 2);
            a += 2;
        }
    }
    m68k_opview_forget();

    m68k_set_window_shut(way == 1);
    if (table_dispatch != (way == 2)) {   // a switch refills the loop's table
        table_dispatch = way == 2;
        m68k_set_table_dispatch(table_dispatch);
    }
    cpuintrf_init();
    for (int c = 0; c < m.cpus; c++)
        if (cpunum_init(c, CPU_TYPE_M68000) != 0) abort();
    if (way == 3) {
        m68k_live_adapter.read_word = slot_read_word;
        m68k_live_adapter.read_long = slot_read_long;
        m68k_live_adapter.write_byte = slot_write_byte;
        m68k_live_adapter.write_word = slot_write_word;
        m68k_live_adapter.write_long = slot_write_long;
    }
    for (int c = 0; c < m.cpus; c++) {
        // A new CPU starts from what the last one left: the registers the
        // reset leaves alone start at 0.
        cpu_push_context(c);
        M68kRegisterFile &r = m68k_regs();
        std::memset(&r.dar, 0, offsetof(M68kRegisterFile, address_mask) - offsetof(M68kRegisterFile, dar));
        cpu_pop_context();
        cpunum_reset(c, nullptr, nullptr);
        cpunum_set_reg(c, M68K_D0, m.d0);
        cpunum_set_reg(c, M68K_A0, IO_AT);
        cpunum_set_reg(c, M68K_A0 + 1, 0x200);
        cpunum_set_reg(c, M68K_A0 + 2, m.start & ~1u);
        cpunum_set_reg(c, M68K_A0 + 3, BANK_AT);
        cpunum_set_reg(c, M68K_A0 + 4, IO_AT + 0x10);   // A4-A6 and A0: the handler
        cpunum_set_reg(c, M68K_A0 + 5, IO_AT + 0x20);
        cpunum_set_reg(c, M68K_A0 + 6, IO_AT + 0x41);
        if (m.irq[c]) {
            cpu_push_context(c);
            activecpu_set_irq_line(m.irq[c], INTERNAL_ASSERT_LINE);
            cpu_pop_context();
        }
        if (m.encrypted) memory_set_encrypted_range(c, 0, m.size);
        if (m.alt_first && view_on(c, me.region[c].get())) memory_set_opcode_base(c, me.alt[c].get());
    }

    for (int s = 0; s < m.slices; s++) {
        int c = m.cpus == 2 ? m.slice[s] >> 7 : 0;
        int budget = (m.slice[s] & 0x7F) ? 8 * (m.slice[s] & 0x7F) : 1;
        depth = 0;
        running[c] = true;
        int ran = cpunum_execute(c, budget);
        running[c] = false;
        note(SLICE | UINT32(c), UINT32(ran));
        for (int k = 0; k < m.cpus; k++) note_registers(k);
    }

    // Every byte of the memory behind the CPUs.
    auto keep = [&](const UINT8 *p, UINT32 n) { out.memory.insert(out.memory.end(), p, p + n); };
    for (int c = 0; c < m.cpus; c++) {
        keep(me.region[c].get(), m.size);
        keep(me.alt[c].get(), m.size);
        if (m.extra_ram)
            if (const UINT8 *p = memory_find_ram_pointer(c, m.size)) keep(p, EXTRA_RAM);
    }
    if (m.bank) keep(me.bank1.get(), m.bank_length);
    if (m.bank2) keep(me.bank2.get(), BANK2_LENGTH);

    for (int c = m.cpus - 1; c >= 0; c--) cpunum_exit(c);
    memory_shutdown();
    m68k_set_window_shut(false);
    m68k_live_adapter = m68k_bus_a24d16be;
}

const char *const way_names[WAYS] = {"as shipped", "window shut", "table dispatch", "slot access"};

// The machine in a few lines, for whoever reads a crash.
void describe(const Rig &m)
{
    fprintf(stderr, "m68k paths: %d CPU(s), region %X bytes%s%s%s%s%s%s; start %X, reset PC %08X, SP %X/%X,"
            " vectors %d, pending levels %d/%d, D0 %X\n",
            m.cpus, m.size, m.rom_low ? " (ROM below 0x400)" : "", m.bank ? ", bank run" : "",
            m.bank2 ? " and a second" : "", m.extra_ram ? ", RAM block after it" : "",
            m.alt_first ? ", op-code copy" : "", m.encrypted ? ", encrypted" : "", m.start, m.start_pc, m.sp[0],
            m.sp[1], m.vectors_to, m.irq[0], m.irq[1], m.d0);
    fprintf(stderr, "  slices:");
    for (int i = 0; i < m.slices; i++)
        fprintf(stderr, " %d:%d", m.cpus == 2 ? m.slice[i] >> 7 : 0,
                (m.slice[i] & 0x7F) ? 8 * (m.slice[i] & 0x7F) : 1);
    fprintf(stderr, "\n  actions:");
    for (int i = 0; i < m.actions; i++)
        fprintf(stderr, " %d/%02X/%04X", m.action[i].kind % 16, m.action[i].p, m.action[i].w);
    for (int c = 0; c < m.cpus; c++) {
        fprintf(stderr, "\n  CPU %d words (%u at 0x400):", c, m.low_words);
        for (UINT16 w : m.words[c]) fprintf(stderr, " %04X", w);
    }
    fprintf(stderr, "\n");
}

// The records of a run from one to the next, named.
void print_records(const char *name, const Run &r, size_t from, size_t to)
{
    fprintf(stderr, "  %s:", name);
    for (size_t k = from; k < to && k + 1 < r.trace.size(); k += 2) {
        UINT32 tag = r.trace[k], v = r.trace[k + 1];
        switch (tag & 0xFF000000) {
        case SLICE: fprintf(stderr, "\n    slice CPU %u ran %u:", tag & 0xFF, v); break;
        case REGS: fprintf(stderr, " %u.%s=%X", (tag >> 8) & 0xFF, reg_names[(tag & 0xFF) % REG_COUNT], v); break;
        case CALL: fprintf(stderr, "\n    call CPU %u action %u at %X data %X", (tag >> 16) & 0xFF, tag & 0xFF, v >> 16, v & 0xFFFF); break;
        default: fprintf(stderr, " saw %X", v); break;
        }
    }
    fprintf(stderr, "\n");
}

// Where two runs' traces first differ, in words a reader can follow.
[[noreturn]] void report_trace(const Run &a, const Run &b, int way)
{
    size_t n = a.trace.size() < b.trace.size() ? a.trace.size() : b.trace.size();
    size_t i = 0;
    while (i < n && a.trace[i] == b.trace[i]) i++;
    i &= ~size_t(1);
    describe(*mach);
    // From the end of the slice before the one that differs.
    size_t from = 0;
    for (size_t k = 0; k < i; k += 2)
        if ((a.trace[k] & 0xFF000000) == SLICE && k + 2 < i) from = k;
    print_records(way_names[0], a, from, i + 2);
    print_records(way_names[way], b, from, i + 2);
    fprintf(stderr, "m68k paths: %s differs from %s ", way_names[way], way_names[0]);
    int slice = 0;
    for (size_t k = 0; k < i; k += 2)
        if ((a.trace[k] & 0xFF000000) == SLICE) slice++;
    if (i >= n) {
        fprintf(stderr, "in length: %zu / %zu records\n", a.trace.size() / 2, b.trace.size() / 2);
    } else {
        UINT32 tag = a.trace[i];
        switch (tag & 0xFF000000) {
        case SLICE: fprintf(stderr, "at the end of slice %d: cycles used", slice); break;
        case REGS:
            fprintf(stderr, "after slice %d: CPU %u %s", slice - 1, (tag >> 8) & 0xFF,
                    (tag & 0xFF) < REG_COUNT ? reg_names[tag & 0xFF] : "?");
            break;
        case CALL: fprintf(stderr, "in slice %d: a handler call (CPU, action, address, data)", slice); break;
        default: fprintf(stderr, "in slice %d: what a handler saw", slice); break;
        }
        if (tag != b.trace[i]) fprintf(stderr, " (record %08X / %08X)", tag, b.trace[i]);
        else fprintf(stderr, ": %08X / %08X", a.trace[i + 1], b.trace[i + 1]);
        fprintf(stderr, "\n");
    }
    __builtin_trap();
}

[[noreturn]] void report_memory(const Run &a, const Run &b, int way)
{
    size_t i = 0;
    while (i < a.memory.size() && i < b.memory.size() && a.memory[i] == b.memory[i]) i++;
    describe(*mach);
    fprintf(stderr, "m68k paths: %s differs from %s in memory at byte %zu of %zu: %02X / %02X\n",
            way_names[way], way_names[0], i, a.memory.size(), i < a.memory.size() ? a.memory[i] : 0,
            i < b.memory.size() ? b.memory[i] : 0);
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("m68k_paths", argc, argv);
    memory_state_set_sink(&discard_sink);
    m68k_state_save_ops = {};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Rig m = decode(data, size);
    Memory me;
    mach = &m;
    mem = &me;
    static const bool tell = getenv("ZYLA_FUZZ_M68K_DESCRIBE") != nullptr;   // for whoever triages a crash
    if (tell) describe(m);
    build_images(m, me);
    Run runs[WAYS];
    static const int with_table_first[WAYS] = {2, 0, 1, 3}, with_table_last[WAYS] = {0, 1, 3, 2};
    for (int way : table_dispatch ? with_table_first : with_table_last) run_way(m, me, way, runs[way]);
    for (int way = 1; way < WAYS; way++) {
        if (runs[way].trace != runs[0].trace) report_trace(runs[0], runs[way], way);
        if (runs[way].memory != runs[0].memory) report_memory(runs[0], runs[way], way);
    }
    mach = nullptr;
    mem = nullptr;
    return 0;
}

// 68000 core: the opcode handler table, its families and the jump-table
// builder.
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"
#include "support/zyla_test.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Rows each family's set holds when complete. A family adds its count here
// when it fills its rows; an empty set is a family still to be written.
struct FamilyRows {
    const char *name;
    int rows;
};

// Entries are looked up by name, so their order is free. The counts add up to 1962, the total
// CompleteTableShape expects, so a changed count means changing that total and its per-group
// counts as well.
const FamilyRows family_rows[] = {
    {"control", 3}, {"abcd_addx", 14}, {"add", 138}, {"and", 86}, {"asl_asr", 26},
    {"clr", 26}, {"bcc", 32}, {"bit", 85}, {"chk", 22}, {"cmp", 93}, {"dbcc", 16},
    {"div", 22}, {"eor", 54}, {"jmp_lea", 21}, {"link", 2}, {"lsl_lsr", 26},
    {"move_b", 78}, {"move_bx", 52}, {"move_w", 96}, {"move_l", 97}, {"movea", 24},
    {"move_sr", 40}, {"movec_moves", 25}, {"movem", 28}, {"movep", 4}, {"mul", 22},
    {"exg_ext", 5}, {"sub", 114}, {"suba_subx", 33}, {"or", 86}, {"neg_not", 78},
    {"scc", 160}, {"rotate", 52}, {"tst_tas", 36}, {"nbcd_sbcd", 15},
    {"returns_traps", 8}, {"pea_swap_unlk_nop", 11}, {"rejected", 232},
};

int set_rows(const M68kRowSet &s)
{
    // Only a null handler ends a set; without its closing row the count would run past the array.
    int n = 0;
    while (s.rows[n].handler) n++;
    return n;
}

int group_of(UINT32 mask)
{
    // The number is also the order of expansion: a later group overwrites an earlier one, so an
    // exact opcode (0xFFFF, group 6) wins over a wide pattern. A mask not listed here lands in
    // group 0 with the generic ones, which is why RowsAreWellFormed checks that group's masks by
    // value.
    switch (mask) {
    case 0xFF00: return 1;
    case 0xF1F8: return 2;
    case 0xFFF0: return 3;
    case 0xF1FF: return 4;
    case 0xFFF8: return 5;
    case 0xFFFF: return 6;
    default: return 0;
    }
}

// Every opcode a row claims.
std::vector<UINT32> claimed(const M68kOpcodeEntry &row)
{
    std::vector<UINT32> ops;
    UINT32 free_bits = ~row.mask & 0xFFFF;
    // Walks all subsets of the free bits downwards: the subtraction borrows through the fixed bits
    // and the AND removes them again. Mask 0xF1F8 leaves 0x0E07 free, and after 0x0E00 comes
    // 0x0DFF & 0x0E07 = 0x0C07. The end test follows the push so that match itself is included,
    // and stops the loop before 0 - 1 would start it over.
    for (UINT32 sub = free_bits;; sub = (sub - 1) & free_bits) {
        ops.push_back(row.match | sub);
        if (!sub) break;
    }
    return ops;
}

class M68kTable : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        m68k_testbus_setup_cpu(1);
    }
    // The builder test leaves its own rows in the shared tables, and a later core init keeps
    // tables that are already built, so the real ones are rebuilt here.
    void TearDown() override { m68k_build_jump_table(); }
};

TEST_F(M68kTable, FamilyRowCounts)
{
    int total = 0;
    for (const M68kRowSet *s = m68k_row_sets; s->name; s++) {
        const FamilyRows *want = nullptr;
        for (const FamilyRows &f : family_rows)
            if (s->name == std::string(f.name)) want = &f;
        // A missing name must end the test here, since want is dereferenced below.
        ASSERT_NE(want, nullptr) << "family without an expected count: " << s->name;
        int n = set_rows(*s);
        total += n;
        if (n) { EXPECT_EQ(n, want->rows) << s->name; }
    }
    EXPECT_EQ(m68k_opcode_table_rows, total);
}

TEST_F(M68kTable, RowsAreWellFormed)
{
    for (const M68kRowSet *s = m68k_row_sets; s->name; s++)
        for (const M68kOpcodeEntry *r = s->rows; r->handler; r++) {
            SCOPED_TRACE(std::string(s->name) + " match " + std::to_string(r->match));
            // A match bit outside the mask could never compare equal after masking, and claimed()
            // would OR it into every opcode it lists.
            EXPECT_EQ(r->match & ~r->mask, 0u);
            EXPECT_EQ(r->mask & ~0xFFFFu, 0u);
            EXPECT_EQ(r->pad, 0);
            if (group_of(r->mask) == 0) {
                const UINT32 generic[] = {0xF000, 0xF100, 0xF180, 0xF1C0};
                EXPECT_NE(std::find(std::begin(generic), std::end(generic), r->mask), std::end(generic));
            }
        }
}

// Within one mask group no two families claim the same opcode: the order of
// families then does not matter. The coprocessor rows overwrite line F.
TEST_F(M68kTable, FamiliesDoNotOverlapWithinAGroup)
{
    for (int g = 0; g < 7; g++) {
        std::map<UINT32, const char *> owner;
        for (const M68kRowSet *s = m68k_row_sets; s->name; s++)
            for (const M68kOpcodeEntry *r = s->rows; r->handler; r++) {
                if (group_of(r->mask) != g) continue;
                bool line_f = r->mask == 0xF000 && r->match == 0xF000;
                if (line_f) continue;
                for (UINT32 op : claimed(*r)) {
                    // emplace keeps the first owner, so a later family is compared with the one
                    // that came first; a repeat inside one family passes. Overlap between groups
                    // is not looked for, as the later group is meant to win there.
                    auto [it, fresh] = owner.emplace(op, s->name);
                    if (!fresh && std::string(it->second) != s->name)
                        ADD_FAILURE() << "opcode " << std::hex << op << " in " << it->second
                                      << " and " << s->name;
                }
            }
    }
}

TEST_F(M68kTable, CompleteTableShape)
{
    int groups[7] = {};
    for (int i = 0; i < m68k_opcode_table_rows; i++) groups[group_of(m68k_opcode_table[i].mask)]++;
    // Rows stand in group order, closed by an all-zero row.
    for (int i = 1; i < m68k_opcode_table_rows; i++)
        EXPECT_LE(group_of(m68k_opcode_table[i - 1].mask), group_of(m68k_opcode_table[i].mask));
    EXPECT_EQ(m68k_opcode_table[m68k_opcode_table_rows].handler, nullptr);
    // Row order and the closing row hold for a partly filled table too, so they are checked before
    // this skip; the exact counts below need all 1962 rows.
    if (m68k_opcode_table_rows != 1962)
        GTEST_SKIP() << "table not complete yet: " << m68k_opcode_table_rows << " of 1962 rows";
    const int want[7] = {6, 16, 533, 2, 343, 592, 470};
    for (int g = 0; g < 7; g++) EXPECT_EQ(groups[g], want[g]) << "group " << g;
    // An opcode that no row claims keeps the default, the illegal handler at 0 cycles for all
    // three models. 0x4AFC has the same handler but costs 4, so it is not counted.
    int unclaimed = 0;
    for (UINT32 op = 0; op < 0x10000; op++)
        if (m68k_jump_table[op] == m68k_raise_illegal_instruction && m68k_cycle_tables[0][op] == 0 &&
            m68k_cycle_tables[1][op] == 0 && m68k_cycle_tables[2][op] == 0)
            unclaimed++;
    EXPECT_EQ(unclaimed, 9924);
}

TEST_F(M68kTable, ExceptionRowsAndDefaults)
{
    EXPECT_EQ(m68k_jump_table[0x4AFC], m68k_raise_illegal_instruction);
    EXPECT_EQ(m68k_cycle_tables[0][0x4AFC], 4);
    for (UINT32 op : {0x4AFBu, 0x4E7Cu}) {
        EXPECT_EQ(m68k_jump_table[op], m68k_raise_illegal_instruction);
        EXPECT_EQ(m68k_cycle_tables[0][op], 0);
    }
    for (UINT32 op = 0xA000; op < 0xB000; op++) ASSERT_EQ(m68k_jump_table[op], m68k_raise_line_a);
    // Every 0xFxxx opcode takes line F, the coprocessor rows included.
    for (UINT32 op = 0xF000; op < 0x10000; op++) ASSERT_EQ(m68k_jump_table[op], m68k_raise_line_f);
    EXPECT_EQ(m68k_cycle_tables[2][0xF280], 4);
    // Rejected forms: 0 in the 68000 and 68010 columns, BKPT aside.
    for (const M68kRowSet *s = m68k_row_sets; s->name; s++) {
        if (std::string(s->name) != "rejected") continue;
        for (const M68kOpcodeEntry *r = s->rows; r->handler; r++) {
            bool bkpt = r->match == 0x4848;
            EXPECT_EQ(r->cycles[0], 0);
            EXPECT_EQ(r->cycles[1], bkpt ? 10 : 0);
            EXPECT_TRUE(r->handler == m68k_raise_illegal_instruction || r->handler == m68k_raise_line_f);
        }
    }
}

// Only the addresses of these empty functions matter: they show which row won an opcode.
void h_generic() {}
void h_short() {}
void h_word() {}
void h_shift() {}
void h_single() {}

TEST_F(M68kTable, BuilderExpandsGroupsInOrder)
{
    // Written out of group order on purpose: the builder sorts by group.
    const M68kOpcodeEntry rows_a[] = {
        M68K_ROW(h_word, 0xFFFF, 0x6600, 10, 10, 6),
        M68K_ROW(h_short, 0xFF00, 0x6600, 8, 8, 4),
        M68K_ROW(h_generic, 0xF000, 0xA000, 4, 4, 4),
        M68K_ROWS_END,
    };
    const M68kOpcodeEntry rows_b[] = {
        M68K_ROW(h_shift, 0xF1F8, 0xE000, 6, 6, 6),    // asr.b #q,Dn
        M68K_ROW(h_shift, 0xF1F8, 0xE080, 8, 8, 6),    // asr.l #q,Dn
        M68K_ROW(h_shift, 0xF1F8, 0xE020, 6, 6, 6),    // asr.b Dx,Dy: no correction
        M68K_ROW(h_single, 0xFFFF, 0xA123, 1, 2, 3),
        M68K_ROW(h_single, 0xFFFF, 0x66FF, 7, 7, 7),
        M68K_ROWS_END,
    };
    const M68kRowSet sets[] = {{"a", rows_a}, {"b", rows_b}, {nullptr, nullptr}};
    m68k_build_jump_table_from(sets);
    EXPECT_EQ(m68k_opcode_table_rows, 8);
    EXPECT_EQ(m68k_jump_table[0xA000], h_generic);
    EXPECT_EQ(m68k_jump_table[0xA123], h_single);
    EXPECT_EQ(m68k_cycle_tables[1][0xA123], 2);
    // 0x6600 and 0x66FF both lie in the range of h_short, yet their exact rows win, whether listed
    // before the wide row in the same set (0x6600) or in another set (0x66FF).
    EXPECT_EQ(m68k_jump_table[0x6601], h_short);
    EXPECT_EQ(m68k_jump_table[0x66FE], h_short);
    EXPECT_EQ(m68k_jump_table[0x6600], h_word);
    EXPECT_EQ(m68k_jump_table[0x66FF], h_single);
    // No row above covers this opcode, so its entry from the full table must have gone back to the
    // default.
    EXPECT_EQ(m68k_jump_table[0x4E71], m68k_raise_illegal_instruction);
    // For the 68000 and 68010 an immediate shift adds 2 cycles per bit, with the count in bits
    // 9-11 and 0 meaning 8: 0xE200 gives 6 + 2*1 = 8, 0xE000 gives 6 + 2*8 = 22, 0xE687 gives 8 +
    // 2*3 = 14. 0xE220 takes its count from a register and keeps the row's 6, and the 68020 column
    // is the row's value unchanged.
    struct { UINT32 op; int c000, c020; } shifts[] = {
        {0xE200, 8, 6}, {0xE000, 22, 6}, {0xE687, 14, 6}, {0xEE07, 20, 6}, {0xE220, 6, 6},
    };
    for (auto &s : shifts) {
        EXPECT_EQ(m68k_jump_table[s.op], h_shift);
        EXPECT_EQ(m68k_cycle_tables[0][s.op], s.c000) << std::hex << s.op;
        EXPECT_EQ(m68k_cycle_tables[1][s.op], s.c000) << std::hex << s.op;
        EXPECT_EQ(m68k_cycle_tables[2][s.op], s.c020) << std::hex << s.op;
    }
}

TEST_F(M68kTable, SecondInitKeepsTablesAndResetsCallbacks)
{
    // With tables not yet built, the init below would build them and overwrite the planted
    // handler.
    ASSERT_TRUE(m68k_tables_built);
    m68k_handler saved = m68k_jump_table[0x4E7C];
    m68k_jump_table[0x4E7C] = h_single;   // a rebuild would undo this
    m68k_set_interrupt_ack_callback([](int) { return 5; });
    m68k_core_init();
    EXPECT_EQ(m68k_jump_table[0x4E7C], h_single);
    EXPECT_EQ(m68k_regs().int_ack_callback, m68k_autovector_ack);
    EXPECT_EQ(m68k_regs().reset_instruction_callback, m68k_ignore_reset_instruction);
    m68k_jump_table[0x4E7C] = saved;
}

} // namespace

// 68000 core: the opcode handler table and the jump-table builder.
//
// The table is the concatenation of the families' row sets below, each
// kept in its own header (m68k_ops_<family>.h) and defined by its own unit
// (m68k_ops_<family>.cpp); the builder puts all rows
// in mask-group order (stable, so within a group the family order below
// and each family's own row order hold) and expands them into the jump
// table and the three per-model cycle tables. A new family adds its line
// to the list and its rows in its own unit (see m68kops.h).
#include "cpu/m68000/m68kops.h"
#include "platform/plat.h"

#include <vector>

extern const M68kOpcodeEntry *const m68k_rows_control;
extern const M68kOpcodeEntry *const m68k_rows_abcd_addx;
extern const M68kOpcodeEntry *const m68k_rows_add;
extern const M68kOpcodeEntry *const m68k_rows_and;
extern const M68kOpcodeEntry *const m68k_rows_asl_asr;
extern const M68kOpcodeEntry *const m68k_rows_clr;
extern const M68kOpcodeEntry *const m68k_rows_bcc;
extern const M68kOpcodeEntry *const m68k_rows_bit;
extern const M68kOpcodeEntry *const m68k_rows_chk;
extern const M68kOpcodeEntry *const m68k_rows_cmp;
extern const M68kOpcodeEntry *const m68k_rows_dbcc;
extern const M68kOpcodeEntry *const m68k_rows_div;
extern const M68kOpcodeEntry *const m68k_rows_eor;
extern const M68kOpcodeEntry *const m68k_rows_jmp_lea;
extern const M68kOpcodeEntry *const m68k_rows_link;
extern const M68kOpcodeEntry *const m68k_rows_lsl_lsr;
extern const M68kOpcodeEntry *const m68k_rows_move_b;
extern const M68kOpcodeEntry *const m68k_rows_move_bx;
extern const M68kOpcodeEntry *const m68k_rows_move_w;
extern const M68kOpcodeEntry *const m68k_rows_move_l;
extern const M68kOpcodeEntry *const m68k_rows_movea;
extern const M68kOpcodeEntry *const m68k_rows_move_sr;
extern const M68kOpcodeEntry *const m68k_rows_movec_moves;
extern const M68kOpcodeEntry *const m68k_rows_movem;
extern const M68kOpcodeEntry *const m68k_rows_movep;
extern const M68kOpcodeEntry *const m68k_rows_mul;
extern const M68kOpcodeEntry *const m68k_rows_exg_ext;
extern const M68kOpcodeEntry *const m68k_rows_sub;
extern const M68kOpcodeEntry *const m68k_rows_suba_subx;
extern const M68kOpcodeEntry *const m68k_rows_or;
extern const M68kOpcodeEntry *const m68k_rows_neg_not;
extern const M68kOpcodeEntry *const m68k_rows_scc;
extern const M68kOpcodeEntry *const m68k_rows_rotate;
extern const M68kOpcodeEntry *const m68k_rows_tst_tas;
extern const M68kOpcodeEntry *const m68k_rows_nbcd_sbcd;
extern const M68kOpcodeEntry *const m68k_rows_returns_traps;
extern const M68kOpcodeEntry *const m68k_rows_pea_swap_unlk_nop;
extern const M68kOpcodeEntry *const m68k_rows_rejected;

const M68kRowSet m68k_row_sets[] = {
    {"control", m68k_rows_control},
    {"abcd_addx", m68k_rows_abcd_addx},
    {"add", m68k_rows_add},
    {"and", m68k_rows_and},
    {"asl_asr", m68k_rows_asl_asr},
    {"clr", m68k_rows_clr},
    {"bcc", m68k_rows_bcc},
    {"bit", m68k_rows_bit},
    {"chk", m68k_rows_chk},
    {"cmp", m68k_rows_cmp},
    {"dbcc", m68k_rows_dbcc},
    {"div", m68k_rows_div},
    {"eor", m68k_rows_eor},
    {"jmp_lea", m68k_rows_jmp_lea},
    {"link", m68k_rows_link},
    {"lsl_lsr", m68k_rows_lsl_lsr},
    {"move_b", m68k_rows_move_b},
    {"move_bx", m68k_rows_move_bx},
    {"move_w", m68k_rows_move_w},
    {"move_l", m68k_rows_move_l},
    {"movea", m68k_rows_movea},
    {"move_sr", m68k_rows_move_sr},
    {"movec_moves", m68k_rows_movec_moves},
    {"movem", m68k_rows_movem},
    {"movep", m68k_rows_movep},
    {"mul", m68k_rows_mul},
    {"exg_ext", m68k_rows_exg_ext},
    {"sub", m68k_rows_sub},
    {"suba_subx", m68k_rows_suba_subx},
    {"or", m68k_rows_or},
    {"neg_not", m68k_rows_neg_not},
    {"scc", m68k_rows_scc},
    {"rotate", m68k_rows_rotate},
    {"tst_tas", m68k_rows_tst_tas},
    {"nbcd_sbcd", m68k_rows_nbcd_sbcd},
    {"returns_traps", m68k_rows_returns_traps},
    {"pea_swap_unlk_nop", m68k_rows_pea_swap_unlk_nop},
    {"rejected", m68k_rows_rejected},
    {nullptr, nullptr},
};

// The loop reads an entry of the jump table and one of a cycle table for
// every instruction, at opcodes all over them: the tables share one large
// page where the system offers it, so that their entries cost no address
// translation misses.
namespace {
struct alignas(PLAT_LARGE_PAGE) M68kDispatchTables {
    m68k_handler jump[0x10000];
    UINT8 cycles[3][0x10000];
};
M68kDispatchTables m68k_dispatch_tables;
} // namespace

m68k_handler (&m68k_jump_table)[0x10000] = m68k_dispatch_tables.jump;
UINT8 (&m68k_cycle_tables)[3][0x10000] = m68k_dispatch_tables.cycles;
bool m68k_tables_built;
const M68kOpcodeEntry *m68k_opcode_table;
int m68k_opcode_table_rows;

static std::vector<M68kOpcodeEntry> m68k_table_rows;

// Mask groups in the order the builder applies them; any other mask is a
// generic row, tested against every opcode.
enum { GROUP_GENERIC, GROUP_FF00, GROUP_F1F8, GROUP_FFF0, GROUP_F1FF, GROUP_FFF8, GROUP_FFFF, GROUP_COUNT };

static int m68k_row_group(UINT32 mask)
{
    switch (mask & 0xFFFF) {
    case 0xFF00: return GROUP_FF00;
    case 0xF1F8: return GROUP_F1F8;
    case 0xFFF0: return GROUP_FFF0;
    case 0xF1FF: return GROUP_F1FF;
    case 0xFFF8: return GROUP_FFF8;
    case 0xFFFF: return GROUP_FFFF;
    default: return GROUP_GENERIC;
    }
}

static void m68k_store_row(const M68kOpcodeEntry &row, UINT32 opcode)
{
    m68k_jump_table[opcode] = row.handler;
    for (int m = 0; m < 3; m++) m68k_cycle_tables[m][opcode] = row.cycles[m];
}

// Concatenates the row sets group by group, closing with an all-zero row.
static void m68k_collect_rows(const M68kRowSet *sets)
{
    m68k_table_rows.clear();
    for (int g = 0; g < GROUP_COUNT; g++)
        for (const M68kRowSet *set = sets; set->name; set++)
            for (const M68kOpcodeEntry *row = set->rows; row->handler; row++)
                if (m68k_row_group(row->mask) == g) m68k_table_rows.push_back(*row);
    m68k_opcode_table_rows = (int)m68k_table_rows.size();
    m68k_table_rows.push_back(M68kOpcodeEntry{});
    m68k_opcode_table = m68k_table_rows.data();
}

void m68k_build_jump_table() { m68k_build_jump_table_from(m68k_row_sets); }

void m68k_build_jump_table_from(const M68kRowSet *sets)
{
    plat_page_advise_large(&m68k_dispatch_tables, sizeof m68k_dispatch_tables);
    m68k_collect_rows(sets);
    for (UINT32 op = 0; op < 0x10000; op++) {
        m68k_jump_table[op] = m68k_raise_illegal_instruction;
        for (int m = 0; m < 3; m++) m68k_cycle_tables[m][op] = 0;
    }
    for (const M68kOpcodeEntry *row = m68k_opcode_table; row->handler; row++) {
        UINT32 match = row->match & row->mask & 0xFFFF;
        switch (m68k_row_group(row->mask)) {
        case GROUP_GENERIC:
            for (UINT32 op = 0; op < 0x10000; op++)
                if ((op & row->mask) == match) m68k_store_row(*row, op);
            break;
        case GROUP_FF00:
            for (UINT32 n = 0; n < 256; n++) m68k_store_row(*row, match | n);
            break;
        case GROUP_F1F8:
            for (UINT32 x = 0; x < 8; x++)
                for (UINT32 y = 0; y < 8; y++) {
                    UINT32 op = match | (x << 9) | y;
                    m68k_store_row(*row, op);
                    // Shift or rotate of Dn by an immediate count: 2 per count.
                    if ((op & 0xF020) == 0xE000) {
                        UINT32 count = x ? x : 8;
                        for (int m = 0; m < 2; m++)
                            m68k_cycle_tables[m][op] = (UINT8)(row->cycles[m] + 2 * count);
                    }
                }
            break;
        case GROUP_FFF0:
            for (UINT32 n = 0; n < 16; n++) m68k_store_row(*row, match | n);
            break;
        case GROUP_F1FF:
            for (UINT32 x = 0; x < 8; x++) m68k_store_row(*row, match | (x << 9));
            break;
        case GROUP_FFF8:
            for (UINT32 n = 0; n < 8; n++) m68k_store_row(*row, match | n);
            break;
        default:
            m68k_store_row(*row, match);
            break;
        }
    }
    m68k_build_loop_cases();
}

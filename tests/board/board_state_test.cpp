// Save states of the running board checked as they load: a state whose
// value would be used as a shift count, table index or enumeration out of
// its range is refused with a message, and the machine runs on as if no
// load had been asked for. Each run is made in a child process (one board
// run per process): one that tries every bad state in turn, one that does
// not; both save the machine at the same later frame, and the two files
// must be the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "board_run.h"
#include "cpuexec.h"
#include "state.h"
#include "ui/usrintrf.h"

namespace {

struct BadValue {
    const char *module;
    int instance;
    const char *name;
    UINT32 element;        // element of an array entry
    UINT32 size;           // bytes of one element
    UINT64 value;          // little-endian bytes written there
    const char *message;   // the refusal shown
};

// The test set's CPUs: 0 the Z80, 1 the sub 68000, 2 the main 68000.
const BadValue bad_values[] = {
    {"YM2151.op00", 0, "ams", 0, 4, 51, "YM2151 #0 operator 0 ams out of range"},
    {"YM2151.op09", 0, "pms", 0, 4, 8, "YM2151 #0 operator 5 pms out of range"},
    {"YM2151.op00", 0, "fb_sh", 0, 4, 40, "YM2151 #0 operator 0 fb_sh out of range"},
    {"YM2151.op02", 0, "ks", 0, 4, 32, "YM2151 #0 operator 8 ks out of range"},
    {"YM2151.op00", 0, "dt1_i", 0, 4, 0x1000, "YM2151 #0 operator 0 dt1_i out of range"},
    {"YM2151.op00", 0, "state", 0, 4, 9, "YM2151 #0 operator 0 state out of range"},
    {"YM2151.op00", 0, "fb_c", 0, 4, 0x7fffffff, "YM2151 #0 operator 0 feedback out of range"},
    {"YM2151.registers", 0, "lfo_phas", 0, 4, 256, "YM2151 #0 lfo_phas out of range"},
    {"YM2151.registers", 0, "lfo_wsel", 0, 1, 4, "YM2151 #0 lfo_wsel out of range"},
    {"YM2151.registers", 0, "TimAind", 0, 4, 1024, "YM2151 #0 TimAind out of range"},
    {"YM2151.registers", 0, "connect", 3, 1, 8, "YM2151 #0 connect out of range"},
    {"UPD7759", 0, "adpcm_state", 0, 4, 16, "UPD7759 #0 adpcm_state out of range"},
    {"UPD7759", 0, "bank_offset", 0, 4, 0x20001, "UPD7759 #0 bank_offset out of range"},
    {"UPD7759", 0, "fifo_count", 0, 4, 0xffffffff, "UPD7759 #0 fifo_count out of range"},
    {"UPD7759", 0, "end", 0, 4, 0x20001, "UPD7759 #0 end out of range"},
    {"UPD7759", 0, "address", 0, 4, 0x1fff0, "UPD7759 #0 address out of range"},
    {"K007232", 0, "play", 0, 4, 2, "K007232 #0 channel A play out of range"},
    {"K007232", 0, "loop", 1, 4, 1, "K007232 #0 channel B loop out of range"},
    {"z80", 0, "irq_max", 0, 1, 4, "Z80 #0 irq_max out of range"},
    {"z80", 0, "request_irq", 0, 1, 2, "Z80 #0 request_irq out of range"},
    {"z80", 0, "IM", 0, 1, 3, "Z80 #0 IM out of range"},
    {"m68000", 2, "INT_LEVEL", 0, 4, 0x12345, "68000 #2 INT_LEVEL out of range"},
    {"m68000", 1, "INT_CYCLES", 0, 4, 0x80000000u, "68000 #1 INT_CYCLES out of range"},
    {"cpu", 0, "irqline state", 5, 1, 7, "cpu 0 irq line 5 state 7 out of range"},
};
constexpr int bad_count = int(sizeof bad_values / sizeof bad_values[0]);

// The palette brightness of colour 3 made not a number.
const char nan_message[] = "palette brightness of colour 3 out of range";

enum { SAVE_FRAME = 40, FIRST_LOAD = 42, END_FRAME = FIRST_LOAD + 2 * (bad_count + 1) + 4 };

std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string &path, const std::string &data)
{
    std::ofstream(path, std::ios::binary) << data;
}

struct ChildRun {
    bool try_bad = false;
    std::string result_path;            // the final state file is copied here
    std::vector<std::string> messages;  // one line per bad load
};
ChildRun child;

std::string slot_path(char slot) { return std::string("sta/gradius2-") + slot + ".sta"; }

// Writes the good state of slot 1 with one value changed into slot `slot`.
bool make_bad_state(int index, char slot)
{
    std::string data = read_bytes(slot_path('1'));
    if (data.size() != state_save_file_size())
        return false;
    if (index == bad_count) {
        UINT32 at = state_save_entry_offset("palette", 0, "brightness") + 3 * 8;
        double nan = std::nan("");
        memcpy(&data[at], &nan, 8);
    } else {
        const BadValue &b = bad_values[index];
        UINT32 at = state_save_entry_offset(b.module, b.instance, b.name);
        if (at == 0)
            return false;
        at += b.element * b.size;
        for (UINT32 i = 0; i < b.size; i++)
            data[at + i] = char(b.value >> (8 * i));
    }
    write_bytes(slot_path(slot), data);
    return true;
}

void on_frame(int frame, const BoardRun &)
{
    if (frame == SAVE_FRAME)
        machine_request_state_io(1, '1');
    int k = (frame - FIRST_LOAD) / 2;
    if (child.try_bad && frame >= FIRST_LOAD && k <= bad_count) {
        if ((frame - FIRST_LOAD) % 2 == 0) {
            if (make_bad_state(k, 'b'))
                machine_request_state_io(2, 'b');
            else
                child.messages.push_back("no state to change");
        } else {
            child.messages.push_back(ui_message_text() ? ui_message_text() : "");
        }
    }
    if (frame == END_FRAME)
        machine_request_state_io(1, 'z');
    if (frame == END_FRAME + 1)
        write_bytes(child.result_path, read_bytes(slot_path('z')));
}

// Runs the board in a child; its refusal messages come back in `messages`.
int run_child(bool try_bad, const std::string &result_path, std::vector<std::string> *messages)
{
    std::string message_path = result_path + ".messages";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        child.try_bad = try_bad;
        child.result_path = result_path;
        BoardRunOptions o = board_unthrottled(END_FRAME + 10);
        o.on_frame = on_frame;
        BoardRun run = board_run(o);
        std::string text;
        for (const std::string &m : child.messages)
            text += m + "\n";
        write_bytes(message_path, text);
        fflush(nullptr);
        _exit(run.status == 0 ? 0 : 10);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    std::istringstream lines(read_bytes(message_path));
    for (std::string line; std::getline(lines, line);)
        messages->push_back(line);
    unlink(message_path.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST(BoardState, AValueOutOfItsRangeRefusesTheLoadAndLeavesTheMachineAsItWas)
{
    char dir[] = "/tmp/zyla_board_state_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string with_loads = std::string(dir) + "/refused.sta", without = std::string(dir) + "/plain.sta";
    std::vector<std::string> messages, none;
    ASSERT_EQ(run_child(true, with_loads, &messages), 0);
    ASSERT_EQ(run_child(false, without, &none), 0);

    ASSERT_EQ(messages.size(), size_t(bad_count + 1));
    for (int i = 0; i < bad_count; i++)
        EXPECT_EQ(messages[size_t(i)], std::string("Error: Save file refused: ") + bad_values[i].message)
            << bad_values[i].module << " " << bad_values[i].name;
    EXPECT_EQ(messages[size_t(bad_count)], std::string("Error: Save file refused: ") + nan_message);

    std::string a = read_bytes(with_loads), b = read_bytes(without);
    ASSERT_GT(b.size(), 1000u);
    EXPECT_TRUE(a == b) << "the machine after the refused loads differs from one never loaded";
    std::string cmd = std::string("rm -rf '") + dir + "'";
    (void)!system(cmd.c_str());
}

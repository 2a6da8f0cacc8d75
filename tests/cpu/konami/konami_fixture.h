// The fixture of the Konami CPU tests: the flat machine reset to 0x1000,
// an acknowledge callback that records its lines, an output-line callback
// that records its values, and the error log captured in a scratch folder.
#pragma once

#include "konami_testbus.h"
#include "support/zyla_test.h"

#include "base/errorlog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<int> kont_ack_lines;
inline int kont_ack(int line)
{
    kont_ack_lines.push_back(line);
    return 0;
}

inline std::vector<int> kont_output_values;
inline void kont_output(int value) { kont_output_values.push_back(value); }

// CC bits by letter.
constexpr UINT32 E_ = KONAMI_CC_E, F_ = KONAMI_CC_F, H_ = KONAMI_CC_H, I_ = KONAMI_CC_I,
                 N_ = KONAMI_CC_N, Z_ = KONAMI_CC_Z, V_ = KONAMI_CC_V, C_ = KONAMI_CC_C;

class KonamiTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = test_temp_dir("konami");
        ASSERT_FALSE(dir.empty());
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        ASSERT_TRUE(start());
        log_enabled = 1;        // after the machine start, whose own notes are not ours
        errorlog_open();
        kont_ack_lines.clear();
        kont_output_values.clear();
        konami_output_line_callback = nullptr;
        konami_cpu_set_irq_ack_callback(kont_ack);
        // Vectors: FIRQ 0x5000, IRQ 0x6000, NMI 0x7000.
        code(0xFFF6, {0x50, 0x00, 0x60, 0x00});
        code(0xFFFC, {0x70, 0x00});
        set(KONAMI_CC, 0);
        set(KONAMI_S, 0x8000);
    }
    void TearDown() override
    {
        konami_output_line_callback = nullptr;
        errorlog_close();
        log_enabled = 0;
        std::filesystem::current_path(old_cwd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The machine of the test; a fixture with other maps overrides it.
    virtual bool start() { return kont_machine_start(0x1000); }

    std::string log_text()
    {
        std::fflush(errorlog_file());
        std::ifstream in(dir + "/error.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void code(UINT32 address, std::initializer_list<UINT8> bytes)
    {
        for (UINT8 b : bytes) ram[address++ & 0xFFFF] = b;
    }
    // Places code at a new PC.
    void at(UINT32 address, std::initializer_list<UINT8> bytes)
    {
        code(address, bytes);
        set(KONAMI_PC, address);
    }
    UINT32 word(UINT32 address) { return (UINT32)ram[address & 0xFFFF] << 8 | ram[(address + 1) & 0xFFFF]; }
    void put_word(UINT32 address, UINT32 v) { code(address, {(UINT8)(v >> 8), (UINT8)v}); }
    UINT32 reg(int id) { return konami_cpu_get_reg(id); }
    void set(int id, UINT32 value) { konami_cpu_set_reg(id, value); }
    UINT32 d() { return reg(KONAMI_A) << 8 | reg(KONAMI_B); }
    void set_d(UINT32 v)
    {
        set(KONAMI_A, v >> 8);
        set(KONAMI_B, v & 0xFF);
    }
    // Runs n instructions one at a time; returns the cycles they took.
    int step(int n = 1)
    {
        int total = 0;
        while (n--) total += konami_cpu_execute(1);
        return total;
    }

    UINT8 *ram = kont_ram;
    std::string dir;
    std::filesystem::path old_cwd;
};

// Helpers of the file-format and file-layer tests: a scratch directory that
// is the current directory for the test, file reading and writing, the
// error log captured as text, and external reference tools.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/errorlog.h"
#include "support/zyla_test.h"

namespace fmt_test {

inline std::vector<unsigned char> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string &path, const std::vector<unsigned char> &data)
{
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char *)data.data(), (std::streamsize)data.size());
}

inline void write_text(const std::string &path, const std::string &text)
{
    write_file(path, std::vector<unsigned char>(text.begin(), text.end()));
}

inline std::string read_text(const std::string &path)
{
    std::vector<unsigned char> d = read_file(path);
    return std::string(d.begin(), d.end());
}

inline bool have_tool(const char *name)
{
    std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0;
}

// Runs a shell command in the current directory; its exit status.
inline int run(const std::string &cmd)
{
    int rc = system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

#define FMT_REQUIRE_TOOL(name)                                                  \
    do {                                                                        \
        if (!fmt_test::have_tool(name))                                         \
            GTEST_SKIP() << "reference tool not installed: " << (name);         \
    } while (0)

// A test that runs in a fresh scratch directory with the error log open in
// it.
class ScratchTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        dir_ = test_temp_dir("files");
        ASSERT_FALSE(dir_.empty());
        old_cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        log_enabled = 1;
        errorlog_open();
    }
    void TearDown() override
    {
        errorlog_close();
        log_enabled = 0;
        std::filesystem::current_path(old_cwd_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ZylaTest::TearDown();
    }
    // What was logged since the start or the previous call.
    std::string log_text()
    {
        errorlog_close();
        std::string text = read_text(dir_ + "/error.log");
        errorlog_open();
        return text;
    }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }

    std::string dir_;
    std::filesystem::path old_cwd_;
};

}  // namespace fmt_test

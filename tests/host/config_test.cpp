// Core and host option tables: defaults through the callbacks, the value
// checks of the callbacks and ranges, and the error log's "log" option.
#include "host/config.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "base/errorlog.h"
#include "host/hostopts.h"
#include "run_program.h"
#include "support/zyla_test.h"

namespace {

// Option values live in globals such as core_options and video_options, not in the fixture, so
// each test gets a reset of them on both sides and a fresh rc holding the whole option table.
class ConfigTest : public ZylaTest {
protected:
    rc_struct *rc = nullptr;

    void SetUp() override
    {
        ZylaTest::SetUp();
        // Both resets come before registration, so a test that sets nothing sees just what the
        // resets and the registration left in the globals.
        config_reset();
        hostopts_reset();
        rc = rc_new();
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs and
        // frees rc.
        ASSERT_EQ(rc_register_option(rc, config_root_opts), 0);
    }
    void TearDown() override
    {
        config_reset();
        hostopts_reset();
        rc_free(rc);
    }

    // Applies a value at command-line priority; returns the result and the
    // message printed.
    int set(const char *name, const char *value, std::string *err = nullptr)
    {
        // The capture spans the one rc_apply_by_name call, so the text holds that option's message
        // and can be compared whole. GoogleTest allows a single stderr capture at a time, so it is
        // ended on every call, even when the caller passes no err.
        testing::internal::CaptureStderr();
        // With one fixed priority for all calls, a later set of the same option replaces the
        // earlier one, which the tests rely on.
        int r = rc_apply_by_name(rc, name, value, 2);
        std::string text = testing::internal::GetCapturedStderr();
        if (err)
            *err = text;
        return r;
    }
};

TEST_F(ConfigTest, DefaultsRunTheCallbacks)
{
    // Beam widths are fixed point with 16 fraction bits: 1.0 is 0x10000, and 1.5 is 0x18000 in the
    // next test.
    EXPECT_EQ(core_options.beam_width, 0x10000);
    EXPECT_EQ(core_options.vector_flicker, 0.0f);
    EXPECT_EQ(core_options.debug_width, 0);
    EXPECT_EQ(core_options.samplerate, 44100);
    EXPECT_EQ(core_options.antialias, 1);
    EXPECT_EQ(sound_enabled, 1);
    EXPECT_EQ(readconfig_enabled, 1);
    EXPECT_EQ(volume_attenuation, 0);
    EXPECT_FLOAT_EQ(gamma_value, 1.0f);
    EXPECT_STREQ(path_options.rompath, "roms");
    EXPECT_STREQ(path_options.zylainfo_file, "zylainfo.dat");
    EXPECT_EQ(playback_name, nullptr);
    EXPECT_EQ(video_options.autoframeskip, 1);
    EXPECT_STREQ(video_options.screen_aspect, "auto");
    EXPECT_EQ(video_options.screen_aspect_given, 0);
    EXPECT_FLOAT_EQ(video_options.monitor_aspect, 4.0f / 3.0f);
    EXPECT_EQ(input_options.steadykey, 0);
    EXPECT_NE(rc_find(rc, "steady"), nullptr);
    EXPECT_NE(rc_find(rc, "listfull"), nullptr);
}

TEST_F(ConfigTest, CallbacksConvertAndCheck)
{
    std::string err;
    EXPECT_EQ(set("bpp", "15"), 0);
    EXPECT_EQ(core_options.color_depth_option, 15);
    // A refused depth does not keep the 15 set before: the field falls back to 0.
    EXPECT_EQ(set("bpp", "24", &err), -1);
    EXPECT_EQ(core_options.color_depth_option, 0);
    EXPECT_EQ(err, "error: invalid value for bpp: 24\n");

    EXPECT_EQ(set("beam", "16"), 0);
    EXPECT_EQ(core_options.beam_width, 0x100000);
    EXPECT_EQ(set("beam", "1.5"), 0);
    EXPECT_EQ(core_options.beam_width, 0x18000);
    // Unlike bpp, a refused beam leaves the last good value, 0x18000, in place.
    EXPECT_EQ(set("beam", "20", &err), -1);
    EXPECT_EQ(err, "error invalid value for beam: 20\n");
    EXPECT_EQ(core_options.beam_width, 0x18000);

    // The percentage is scaled to 255 and cut to its integer part: 50 gives 127.5, stored as 127.
    EXPECT_EQ(set("flicker", "50"), 0);
    EXPECT_EQ(core_options.vector_flicker, 127.0f);
    EXPECT_EQ(set("flicker", "100"), 0);   // 254.99999: the integer part
    EXPECT_EQ(core_options.vector_flicker, 254.0f);

    EXPECT_EQ(set("dr", "800x600"), 0);
    EXPECT_EQ(core_options.debug_width, 800);
    EXPECT_EQ(core_options.debug_height, 600);
    // Both names reach the same two fields, and the message says debugres whichever was used. A
    // width without a height is refused and clears both.
    EXPECT_EQ(set("debug_resolution", "800", &err), -1);
    EXPECT_EQ(err, "error: invalid value for debugres: 800\n");
    EXPECT_EQ(core_options.debug_width, 0);
    EXPECT_EQ(core_options.debug_height, 0);

    EXPECT_EQ(set("volume", "-33", &err), -1);
    EXPECT_EQ(err, "error invalid value for volume: -33\n");
    // -32 is the lowest volume accepted, one step above the value just refused.
    EXPECT_EQ(set("vol", "-32"), 0);
    EXPECT_EQ(volume_attenuation, -32);
    EXPECT_EQ(set("gamma", "0.4", &err), -1);
    // Numbers may be given in hexadecimal: 0x5622 is 22050.
    EXPECT_EQ(set("samplerate", "0x5622"), 0);
    EXPECT_EQ(core_options.samplerate, 22050);
}

TEST_F(ConfigTest, HostVideoCallbacks)
{
    std::string err;
    EXPECT_EQ(set("resolution", "800x600x16"), 0);
    EXPECT_EQ(set("r", "640x480"), 0);
    EXPECT_EQ(video_options.requested_width, 640);
    EXPECT_EQ(video_options.requested_height, 480);
    EXPECT_EQ(video_options.requested_depth, 16);   // kept from before
    // The requested size is also passed on to the core's vector size.
    EXPECT_EQ(core_options.vector_width, 640);
    EXPECT_EQ(core_options.vector_height, 480);
    // One bad part spoils the whole value: a depth of 15 is refused although 640x480 alone is
    // valid, and the requested width drops to 0.
    for (const char *bad : {"640x480x15", "640"}) {
        EXPECT_EQ(set("resolution", bad, &err), -1);
        EXPECT_EQ(err, std::string("error: invalid value for resolution: ") + bad + "\n");
        EXPECT_EQ(video_options.requested_width, 0);
    }
    EXPECT_EQ(set("resolution", "auto"), 0);
    EXPECT_EQ(video_options.requested_depth, 0);

    EXPECT_EQ(set("screen_aspect", "16:9"), 0);
    EXPECT_NEAR(video_options.monitor_aspect, 16.0 / 9.0, 1e-6);
    EXPECT_EQ(video_options.screen_aspect_given, 1);
    // A zero divisor is refused, and the flag set by 16:9 stays 1.
    EXPECT_EQ(set("screen_aspect", "4:0", &err), -1);
    EXPECT_EQ(err, "error: invalid value for aspect ratio: 4:0\n");
    EXPECT_EQ(video_options.screen_aspect_given, 1);
    EXPECT_EQ(set("screen_aspect", "auto"), 0);   // the desktop's shape again
    EXPECT_EQ(video_options.screen_aspect_given, 0);

    EXPECT_EQ(set("effect", "scan50"), 0);
    // An effect name is stored as a row number, and the match is case-sensitive, so "Sharp" fails
    // where "sharp" gives 11.
    EXPECT_EQ(video_options.effect_row, 2);
    EXPECT_EQ(set("effect", "sharp"), 0);
    EXPECT_EQ(video_options.effect_row, 11);
    EXPECT_EQ(set("effect", "Sharp", &err), -1);
    EXPECT_EQ(err, "error: invalid value for effect: Sharp\n");

    // 12 is the highest frameskip accepted; 13 is refused below.
    EXPECT_EQ(set("fs", "12"), 0);
    EXPECT_EQ(video_options.frameskip, 12);
    EXPECT_EQ(set("frameskip", "13", &err), -1);
    EXPECT_EQ(set("fsb", "4.5", &err), -1);
}

TEST_F(ConfigTest, LogOpensErrorLogOnlyWhenOn)
{
    // The log is opened by a relative name, so the test works inside its own directory and must
    // return to the old one afterwards.
    std::string dir = make_temp_dir();
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);

    errorlog_printf("never %d\n", 1);
    EXPECT_FALSE(file_exists("error.log"));
    EXPECT_EQ(set("log", "1"), 0);
    EXPECT_TRUE(file_exists("error.log"));
    errorlog_printf("line %d\n", 2);
    // Closing comes before reading, so that no buffered text is missing from the file.
    errorlog_close();
    EXPECT_EQ(read_file("error.log"), "line 2\n");

    // The relative name resolves only while still in the temporary directory, and rmdir needs that
    // directory empty.
    unlink("error.log");
    ASSERT_EQ(chdir(old), 0);
    rmdir(dir.c_str());
}

}  // namespace

// Sound-chip interface: the type table queries, start with and without
// chips, the Twin 16 channel layout, and the sound latches.
#include <string>

#include "sndchips/mixer.h"
#include "sndchips/sound_fixture.h"

namespace {

class SoundInterface : public SoundRun {};

// Each row pairs a slot with the name, count and clock the queries must give. Count and clock come
// from the parameter struct where the type has them: the YM2151 row returns its num of 1 and its
// 3579545 clock. The uPD7759 row expects a count of 0 although num is 1, and types 4 and -1 check
// that out-of-range values give an empty name and zeros.
TEST_F(SoundInterface, TypeQueries)
{
    YM2151Params ym{};
    ym.num = 1;
    ym.clock = 3579545;
    K007232Params k7{};
    k7.num = 1;
    UPD7759Params upd{};
    upd.num = 1;
    struct { SoundChipSlot slot; const char *name; int count, clock; } cases[] = {
        { { SOUND_TYPE_NONE, nullptr, nullptr }, "", 0, 0 },
        { { SOUND_TYPE_YM2151, &ym, nullptr }, "YM2151", 1, 3579545 },
        { { SOUND_TYPE_UPD7759, &upd, nullptr }, "uPD7759", 0, 0 },
        { { SOUND_TYPE_007232, &k7, nullptr }, "007232", 1, 0 },
        { { 4, nullptr, nullptr }, "", 0, 0 },
        { { -1, nullptr, nullptr }, "", 0, 0 },
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(sound_chip_name(&c.slot), c.name) << c.slot.sound_type;
        EXPECT_EQ(sound_chip_count(&c.slot), c.count) << c.slot.sound_type;
        EXPECT_EQ(sound_chip_clock(&c.slot), c.clock) << c.slot.sound_type;
    }
}

TEST_F(SoundInterface, NoChipsStillRunsTheFrameSteps)
{
    start_sound();
    EXPECT_EQ(mixer_samples_this_frame(), 735);
    sound_chips_reset();
    // 735 samples a frame leaves no remainder to carry over, so the count must be the same after
    // several updates.
    for (int i = 0; i < 3; i++)
        sound_chips_update();
    // 44100 / 60 = 735 exactly.
    EXPECT_EQ(mixer_samples_this_frame(), 735);
    EXPECT_EQ(mixer_channel_name(0), nullptr);
}

// Channels are numbered in the order the chips are added: two for the YM2151, two for the 007232,
// one for the uPD7759.
TEST_F(SoundInterface, Twin16MachineAllocatesFiveChannels)
{
    static UINT8 pcm[0x100] = { 0x80 };
    static UINT8 speech[0x100] = {};
    machine.regions[3] = { pcm, sizeof(pcm), 3, 0 };
    machine.regions[4] = { speech, sizeof(speech), 4, 0 };
    desc.sound_flags = SOUND_SUPPORTS_STEREO;
    YM2151Params ym{};
    ym.num = 1;
    ym.clock = 3579545;
    // The low 16 bits set the first output and the high 16 bits the second, each with its own pan.
    // The bare 20s further down carry no pan and are expected back as centre.
    ym.mixing_level[0] = mixer_level_word(100, MIXER_PAN_LEFT) | mixer_level_word(100, MIXER_PAN_RIGHT) << 16;
    K007232Params k7{};
    k7.num = 1;
    k7.bank[0] = 3;
    k7.mixing_level[0] = 20 | 20 << 16;
    UPD7759Params upd{};
    upd.num = 1;
    upd.mixing_level[0] = 20;
    upd.region[0] = 4;
    upd.mode = UPD7759_STANDALONE_MODE;
    add_sound(SOUND_TYPE_YM2151, &ym);
    add_sound(SOUND_TYPE_007232, &k7);
    add_sound(SOUND_TYPE_UPD7759, &upd);
    start_sound();
    struct { const char *name; int level, pan; } want[] = {
        { "YM2151 #0 Ch1 (Lt)", 100, MIXER_PAN_LEFT },
        { "YM2151 #0 Ch2 (Rt)", 100, MIXER_PAN_RIGHT },
        { "007232 #0 Ch A", 20, MIXER_PAN_CENTER },
        { "007232 #0 Ch B", 20, MIXER_PAN_CENTER },
        { "uPD7759 #0", 20, MIXER_PAN_CENTER },
    };
    for (int i = 0; i < 5; i++) {
        EXPECT_STREQ(mixer_channel_name(i), want[i].name);
        EXPECT_EQ(mixer_channel_level(i), want[i].level);
        EXPECT_EQ(mixer_channel(i)->pan, want[i].pan);
    }
    // A null name just past the last row shows that no sixth channel was allocated.
    EXPECT_EQ(mixer_channel_name(5), nullptr);
    sound_chips_reset();
    sound_chips_update();
    // Reset leaves every YM2151 output off: the frame is silent.
    const INT16 *out = mixer_last_output();
    // The output holds left and right samples interleaved, hence two values for each of the 735.
    for (int i = 0; i < 2 * 735; i++)
        ASSERT_EQ(out[i], 0) << i;
}

// ---- Latches ----------------------------------------------------------------

class SoundLatch : public SoundTest {};

TEST_F(SoundLatch, DeliveryWaitsForTheSchedulerAndWarnsOnOverwrite)
{
    SoundLog log;
    sound_latch1_w(0, 0x12);
    // Advancing by zero time fires the pending delivery without moving the clock.
    advance(0.0);
    // The first delivery of a value to an unread latch warns with 00.
    EXPECT_NE(log.text().find("Warning: sound latch written before being read. Previous: 00, new: 12"),
              std::string::npos);
    // This read marks the latch as read, so the delivery of 34 that follows gives no warning.
    EXPECT_EQ(sound_latch1_r(0), 0x12);
    sound_latch1_w(0, 0x34);
    sound_latch1_w(0, 0x34);                  // same value again: no warning
    advance(0.0);
    EXPECT_EQ(log.text().find("Previous: 12"), std::string::npos);
    // 34 has not been read, so a different value now warns.
    sound_latch1_w(0, 0x56);
    advance(0.0);
    EXPECT_NE(log.text().find("Previous: 34, new: 56"), std::string::npos);
    sound_latch3_w(0, 0x01);
    advance(0.0);
    EXPECT_NE(log.text().find("Warning: sound latch 3 written before being read. Previous: 00, new: 01"),
              std::string::npos);
    EXPECT_EQ(sound_latch3_word_r(0, 0), 0x01);
    EXPECT_EQ(sound_latch2_r(0), 0x00);
    // Until the scheduler fires due timers the old value stays.
    sound_latch1_w(0, 0x9a);
    EXPECT_EQ(sound_latch1_r(0), 0x56);
    advance(0.0);
    EXPECT_EQ(sound_latch1_r(0), 0x9a);
}

TEST_F(SoundLatch, WordWritesMergeWithTheShadow)
{
    // Set mask bits keep the old shadow bits: 0x1234 with mask 0x00ff replaces only the high byte,
    // giving 0x1200.
    sound_latch2_word_w(0, 0x1234, 0x00ff);
    advance(0.0);
    EXPECT_EQ(sound_latch2_word_r(0, 0), 0x1200);
    sound_latch2_word_w(0, 0x00ab, 0xff00);
    advance(0.0);
    EXPECT_EQ(sound_latch2_word_r(0, 0), 0x12ab);
    // The shadow, not the latch value, is what the next merge keeps.
    sound_latch2_w(0, 0x77);
    advance(0.0);
    // The shadow is still 0x12ab, so clearing its low byte gives 0x1200; merging with the
    // delivered 0x77 would give 0.
    sound_latch2_word_w(0, 0x0000, 0xff00);
    advance(0.0);
    EXPECT_EQ(sound_latch2_word_r(0, 0), 0x1200);
}

TEST_F(SoundLatch, ClearUsesTheSharedClearedValueAtOnce)
{
    sound_latch4_w(0, 0x99);
    advance(0.0);
    sound_latch_set_cleared_value(0x5a);
    // No advance comes before the read, because a clear skips the scheduler that writes go
    // through.
    sound_latch4_clear_w(0, 0);
    EXPECT_EQ(sound_latch4_r(0), 0x5a);
    sound_latch1_clear_w(0, 0);
    EXPECT_EQ(sound_latch1_r(0), 0x5a);
}

} // namespace

// The mixer. Channels are handed out in order and never freed during a run;
// each one mixes into ring accumulators at (accum_base + samples_available).
#include "sndchips/mixer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "osd.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "sndchips/filter.h"
#include "sndchips/timebase.h"
#include "state.h"
#include "zyla.h"

// The mixer's state, back to the start of a run by mixer_reset_state; the
// levels read from the settings file (saved_levels, saved_default_levels)
// are kept across those, and go only with mixer_reset_program_state.
struct MixerState {
    MixerChannel channels[MIXER_MAX_CHANNELS];
    int allocated;
    // Set once a channel's default level differs from the file's; channels allocated after that
    // keep their own defaults. Loading levels or a reset clears it.
    int config_invalid;
    int is_stereo;
    // Ring index of the current frame's first sample; mixer_frame_end moves it on by the frame's
    // length.
    int accum_base;
    INT32 left_accum[MIXER_ACCUM_SIZE];
    INT32 right_accum[MIXER_ACCUM_SIZE];
    INT16 mix_buffer[MIXER_ACCUM_SIZE * 2];
    // Kept within 0 to MIXER_ACCUM_MASK, so that a frame fits the ring and a resampled count
    // cannot wrap to 0.
    int samples_this_frame;
    int sound_enabled;
    int running;               // between mixer_start and mixer_stop
    UINT8 saved_levels[MIXER_MAX_CHANNELS];
    UINT8 saved_default_levels[MIXER_MAX_CHANNELS];
};
static MixerState mx;

// What a save state holds of the mixer: the samples a frame's end leaves
// mixed ahead in the rings for the next frame, and where each channel's
// resampler stands (its position and its filter's memory), so that a
// loaded run makes the saving run's samples from the first one on.
enum { MIXER_CARRY = 64, MIXER_FIR_WORDS = 1 + FIR_STATE_SLOTS };
struct MixerImage {
    INT32 rate;                // the output rate the rest was made at
    UINT32 available[MIXER_MAX_CHANNELS];
    INT32 frac[MIXER_MAX_CHANNELS], pivot[MIXER_MAX_CHANNELS], dirty[MIXER_MAX_CHANNELS];
    INT32 fir[MIXER_MAX_CHANNELS][2][MIXER_FIR_WORDS];
    INT32 carry[2][MIXER_CARRY];
};
struct MixerSaveState {
    MixerImage image;          // the registered items
    MixerImage before_load;    // the run as it was, for a refused load
    UINT32 applied_load;       // the load whose image was put in; 0 = none
};
static MixerSaveState ms;
// One zero for each tap of the longest filter, enough to push a stopped sample's last values out
// of it.
static const INT8 flush_zeros[31] = {};

static void mixer_channels_clear()
{
    // Assigning a fresh channel drops its filter and state pointers without freeing them, so
    // mixer_stop has to come first when a channel still holds some.
    for (MixerChannel &ch : mx.channels) {
        ch = MixerChannel{};
        ch.mixing_level = ch.default_mixing_level = 255;
    }
}

// Before any run the channels read as "level not set" (a settings file
// saved then holds 0xFF bytes).
static int mixer_initial_state()
{
    mixer_channels_clear();
    std::memset(mx.saved_levels, 0xff, sizeof(mx.saved_levels));
    std::memset(mx.saved_default_levels, 0xff, sizeof(mx.saved_default_levels));
    return 0;
}
static const int mixer_initialised = mixer_initial_state();

// ---- Resampling -------------------------------------------------------------

// Sample scaling of the two source widths: 16-bit samples carry 8 bits of
// fraction in the volume factor, 8-bit ones none.
static inline int mixer_scale(INT16 s, int v) { return (s * v) >> 8; }
static inline int mixer_scale(INT8 s, int v) { return s * v; }
// Truncates toward zero where the shift in mixer_scale rounds down: -1 at factor 128 gives 0 here
// and -1 there. The product is made in double, so a large factor cannot overflow it.
static inline int mixer_filter_input(INT16 s, int v) { return int(double(s) * v / 256.0); }
static inline int mixer_filter_input(INT8 s, int v) { return s * v; }

// out[k] += scaled in[k] for n samples. Blocks of 8 with indexes that
// cannot wrap let the compiler use vector operations; 16-bit samples with a
// factor that fits 16 bits (levels and volumes of 0-100 give at most 2048)
// take eight 16 x 16-bit products a step, the same sums.
template <typename T> static inline void mixer_add_scaled(INT32 *out, const T *in, size_t n, int v)
{
    size_t k = 0;
#if defined(__SSE2__)
    if constexpr (sizeof(T) == 2) {
        if (v >= -32768 && v <= 32767) {
            const __m128i f = _mm_set1_epi16(INT16(v));
            for (; k + 8 <= n; k += 8) {
                __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + k));
                // The low and high halves of each product, interleaved, form the full 32-bit
                // product; the arithmetic shift by 8 then rounds as mixer_scale does.
                __m128i lo = _mm_mullo_epi16(x, f), hi = _mm_mulhi_epi16(x, f);
                __m128i *o = reinterpret_cast<__m128i *>(out + k);
                __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 8);
                __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 8);
                _mm_storeu_si128(o, _mm_add_epi32(_mm_loadu_si128(o), p0));
                _mm_storeu_si128(o + 1, _mm_add_epi32(_mm_loadu_si128(o + 1), p1));
            }
        }
    }
#endif
    for (; k + 8 <= n; k += 8)
        for (size_t j = 0; j < 8; j++)
            out[k + j] += mixer_scale(in[k + j], v);
    for (; k < n; k++)
        out[k] += mixer_scale(in[k], v);
}

// Sets a channel's rates before mixing. restart puts the source position back to 0 for a new
// sample; streams and pitch changes pass 0 so that the position runs on without a jump.
static void mixer_channel_resample_set(MixerChannel *ch, UINT32 from, UINT32 lowpass, int restart)
{
    UINT32 to = UINT32(Machine->sample_rate);
    if (restart) {
        ch->pivot = 0;
        ch->frac = 0;
    }
    // Designing a filter costs sines and memory, so it is done only when a rate or the low-pass
    // changes. When the design returns null, the channel falls back to copying or stepping.
    if (from != ch->from_frequency || to != ch->to_frequency || lowpass != ch->lowpass_frequency) {
        fir_free(ch->filter);
        ch->filter = nullptr;
        if (core_options.resample_filter && from && to && (from != to || lowpass)) {
            // The filter runs at the higher of the two rates, so the cutoff is a fraction of that
            // one. From 8000 to 48000 Hz the cut is 4000 and the cutoff 4000 / 48000, about 0.083.
            UINT32 cut = from < to ? from / 2 : to / 2;
            if (lowpass && lowpass < cut)
                cut = lowpass;
            double cutoff = double(cut) / double(from < to ? to : from);
            ch->filter = fir_lowpass_design(cutoff, FIR_MAX_ORDER);
        }
    }
    ch->lowpass_frequency = lowpass;
    ch->from_frequency = from;
    ch->to_frequency = to;
    // Source samples per output sample in 16.16: 8000 to 48000 Hz gives 10922, about a sixth of a
    // sample. Only the unfiltered stepping uses it.
    ch->step = to ? INT32(double(from) * 65536.0 / double(to)) : 0;
    // A flush left the old sample's tail in the filter memory; it is cleared here, once the order
    // is known. Without a filter the flag stays set for a later one.
    if (ch->filter && ch->state_dirty) {
        ch->state_dirty = 0;
        fir_state_reset(ch->filter, ch->left_state);
        fir_state_reset(ch->filter, ch->right_state);
    }
}

// Mixes up to src_len samples of *src into one accumulator, producing at most
// dst_len output samples from the channel's current ring position; advances
// *src and returns the output samples produced.
template <typename T>
static UINT32 mixer_channel_resample(MixerChannel *ch, FirState *state, int v, INT32 *accum,
                                     UINT32 dst_len, const T **src, UINT32 src_len)
{
    // samples_available counts the output already mixed past accum_base, so new output follows it
    // directly.
    const UINT32 start = (UINT32(mx.accum_base) + ch->samples_available) & MIXER_ACCUM_MASK;
    UINT32 pos = start;
    const T *s = *src;
    UINT32 i = 0;
    const FirFilter *f = ch->filter;

    if (!f && ch->from_frequency == ch->to_frequency) {
        // Copy, in runs that end at the ring's end.
        UINT32 left = src_len < dst_len ? src_len : dst_len;
        while (left) {
            UINT32 run = MIXER_ACCUM_SIZE - pos;
            if (run > left)
                run = left;
            mixer_add_scaled(accum + pos, s + i, run, v);
            i += run;
            left -= run;
            pos = (pos + run) & MIXER_ACCUM_MASK;
        }
    } else if (!f) {
        // Stepping: positions in 16.16, kept as a source index.
        UINT32 frac = UINT32(ch->frac);
        // The high half of the saved frac is a whole number of source samples still to skip, left
        // by the previous call's overshoot.
        UINT64 idx = frac >> 16;
        frac &= 0xffff;
        UINT32 produced = 0;
        while (idx < src_len && produced < dst_len) {
            accum[pos] += mixer_scale(s[idx], v);
            frac += UINT32(ch->step);
            pos = (pos + 1) & MIXER_ACCUM_MASK;
            produced++;
            idx += frac >> 16;
            frac &= 0xffff;
        }
        // A step can jump past the end of the source. With idx 12 and src_len 10, the 2 samples
        // too many go into frac, and the next call starts at index 2 of its data.
        if (idx > src_len) {
            frac += UINT32(idx - src_len) << 16;
            idx = src_len;
        }
        ch->frac = INT32(frac);
        i = UINT32(idx);
    } else if (ch->from_frequency == 0) {
        pos = (pos + dst_len) & MIXER_ACCUM_MASK;
    } else if (ch->from_frequency < ch->to_frequency) {
        // Rate up: each output inserts the current source sample again, and the source moves on
        // when pivot goes above 0. From 8000 to 48000 Hz, starting at pivot 0, the first sample is
        // inserted once and the following ones six times each.
        INT32 pivot = ch->pivot;
        UINT32 produced = 0;
        while (i < src_len && produced < dst_len) {
            fir_insert(f, state, mixer_filter_input(s[i], v));
            pivot += INT32(ch->from_frequency);
            if (pivot > 0) {
                pivot -= INT32(ch->to_frequency);
                i++;
            }
            accum[pos] += fir_compute(f, state);
            pos = (pos + 1) & MIXER_ACCUM_MASK;
            produced++;
        }
        ch->pivot = pivot;
    } else {
        // Rate down: every source sample enters the filter, but an output is computed only when
        // pivot falls below 0. From 48000 to 16000 Hz, starting at pivot 0, that is the first
        // sample and then every third one.
        INT32 pivot = ch->pivot;
        UINT32 produced = 0;
        while (i < src_len && produced < dst_len) {
            fir_insert(f, state, mixer_filter_input(s[i], v));
            i++;
            pivot -= INT32(ch->to_frequency);
            if (pivot < 0) {
                pivot += INT32(ch->from_frequency);
                accum[pos] += fir_compute(f, state);
                pos = (pos + 1) & MIXER_ACCUM_MASK;
                produced++;
            }
        }
        ch->pivot = pivot;
    }
    *src = s + i;
    // The count is taken modulo the ring size, so a full lap would read as 0; callers therefore
    // ask for at most MIXER_ACCUM_MASK samples.
    return (pos - start) & MIXER_ACCUM_MASK;
}

// Gives 256 for level 100, volume 100 and gain 0, and 128 for level 50; each gain step doubles it.
// A muted mixer gets 0, but samples still advance through their data and end on time.
static int mixer_volume_factor(const MixerChannel *ch, int volume)
{
    if (!mx.sound_enabled)
        return 0;
    return int((UINT32(ch->mixing_level * volume) << (8 + ch->gain)) / 10000u);
}

// Mixes one source run into the channel's accumulator(s) by its pan; the
// count of the first (left-hand) mix is returned, the source position after
// the last mix is stored in *src.
template <typename T>
static UINT32 mixer_mix_panned(MixerChannel *ch, int lv, int rv, UINT32 dst_len, const T **src,
                               UINT32 src_len)
{
    // In mono all channels go into the left ring with the left volume, whatever their pan.
    if (!mx.is_stereo || ch->pan == MIXER_PAN_LEFT)
        return mixer_channel_resample(ch, ch->left_state, lv, mx.left_accum, dst_len, src, src_len);
    if (ch->pan == MIXER_PAN_RIGHT)
        return mixer_channel_resample(ch, ch->right_state, rv, mx.right_accum, dst_len, src, src_len);
    // A centred channel mixes the same source twice. The first pass moves pivot and frac on, so
    // they are put back for the second; both then step alike and end at the same place.
    INT32 pivot = ch->pivot, frac = ch->frac;
    const T *again = *src;
    UINT32 n = mixer_channel_resample(ch, ch->left_state, lv, mx.left_accum, dst_len, src, src_len);
    ch->pivot = pivot;
    ch->frac = frac;
    mixer_channel_resample(ch, ch->right_state, rv, mx.right_accum, dst_len, &again, src_len);
    *src = again;
    return n;
}

// Adds the filter's remaining output after a one-shot sample has stopped.
static void mixer_channel_flush(MixerChannel *ch)
{
    // Marks the filter memory as used up, so that the next mixer_channel_resample_set clears it
    // before another sample is heard.
    ch->state_dirty = 1;
    const INT8 *src = flush_zeros;
    // The count is dropped on purpose: the tail lies ahead of samples_available, and whatever the
    // channel plays next is added on top of it instead of being delayed.
    mixer_mix_panned(ch, 0, 0, MIXER_ACCUM_MASK, &src, UINT32(sizeof(flush_zeros)));
}

// Mixes up to wanted output samples of a one-shot sample, going round a loop as often as needed.
// The pointers are typed, so end - cur counts samples and not bytes.
template <typename T> static void mixer_mix_sample(MixerChannel *ch, int wanted)
{
    int lv = mixer_volume_factor(ch, ch->left_volume);
    int rv = mixer_volume_factor(ch, ch->right_volume);
    const T *cur = reinterpret_cast<const T *>(ch->data_current);
    const T *start = reinterpret_cast<const T *>(ch->data_start);
    const T *end = reinterpret_cast<const T *>(ch->data_end);
    while (wanted > 0) {
        UINT32 n = mixer_mix_panned(ch, lv, rv, UINT32(wanted), &cur, UINT32(end - cur));
        ch->samples_available += n;
        wanted -= int(n);
        if (cur >= end) {
            // An empty sample cannot loop: it would never produce a sample.
            if (!ch->is_looping || end == start) {
                ch->is_playing = 0;
                break;
            }
            // Goes back by the sample's length; any overshoot of the stepping is held in frac, so
            // the loop keeps its pitch across the seam.
            cur -= end - start;
        } else if (n == 0) {
            // Neither the end reached nor any output made: another pass would do the same again,
            // so the loop is left.
            break;
        }
    }
    ch->data_current = reinterpret_cast<const UINT8 *>(cur);
}

static void mixer_mix_sample_any(MixerChannel *ch, int wanted)
{
    if (ch->is_16bit)
        mixer_mix_sample<INT16>(ch, wanted);
    else
        mixer_mix_sample<INT8>(ch, wanted);
}

// Brings a playing one-shot sample up to the current emulated time.
static void mixer_update_channel(MixerChannel *ch)
{
    if (ch->is_stream || !ch->is_playing)
        return;
    // Only what is still missing is mixed: at position 300 with 120 samples available, 180 are
    // due. Calling this again at the same moment therefore adds nothing.
    int due = sound_frame_position(mx.samples_this_frame) - int(ch->samples_available);
    if (due <= 0)
        return;
    mixer_mix_sample_any(ch, due);
    // The sample ended within this update, so its filter tail has to be added now; once is_playing
    // is 0, later updates skip the channel.
    if (!ch->is_playing)
        mixer_channel_flush(ch);
}

// ---- Save states ------------------------------------------------------------

static void mixer_pack(MixerImage *im)
{
    *im = {};
    im->rate = Machine->sample_rate;
    for (int i = 0; i < MIXER_MAX_CHANNELS; i++) {
        const MixerChannel *ch = &mx.channels[i];
        // Capped at the length of the carry, since samples mixed further ahead are not in the
        // image.
        im->available[i] = ch->samples_available < UINT32(MIXER_CARRY) ? ch->samples_available : UINT32(MIXER_CARRY);
        im->frac[i] = ch->frac;
        im->pivot[i] = ch->pivot;
        im->dirty[i] = ch->state_dirty;
        const FirState *st[2] = {ch->left_state, ch->right_state};
        for (int s = 0; s < 2; s++)
            if (st[s]) {
                // Word 0 holds the ring position and the rest hold the values. A channel without
                // state memory leaves zeros, which pass the range check on loading.
                im->fir[i][s][0] = st[s]->index;
                std::memcpy(&im->fir[i][s][1], st[s]->values, sizeof st[s]->values);
            }
    }
    // The carry starts at accum_base, not at ring index 0, so a loading run can put it at its own
    // base even when that differs.
    for (int k = 0; k < MIXER_CARRY; k++) {
        int at = (mx.accum_base + k) & MIXER_ACCUM_MASK;
        im->carry[0][k] = mx.left_accum[at];
        im->carry[1][k] = mx.right_accum[at];
    }
}

static void mixer_state_pack() { mixer_pack(&ms.image); }

// Returns the name of the first item out of range, or null when the image can be put in. It
// changes nothing, so a refusal leaves the run as it was.
static const char *mixer_image_fault(const MixerImage *im)
{
    // Made at another output rate, it is not put in (nothing is read).
    if (im->rate != Machine->sample_rate)
        return nullptr;
    // With filter values held to 2^24, the sum of two of them in fir_compute stays within 32 bits.
    const INT32 big = 1 << 24;
    for (int i = 0; i < MIXER_MAX_CHANNELS; i++) {
        const MixerChannel *ch = &mx.channels[i];
        if (im->available[i] > UINT32(MIXER_CARRY))
            return "samples_available";
        if (im->pivot[i] > big || im->pivot[i] < -big)
            return "pivot";
        if (im->dirty[i] != 0 && im->dirty[i] != 1)
            return "state_dirty";
        // The position indexes the filter's ring, so it must lie below this channel's order;
        // without a filter the size of the array is the limit.
        int order = ch->filter ? ch->filter->order : FIR_STATE_SLOTS;
        for (int s = 0; s < 2; s++) {
            if (im->fir[i][s][0] < 0 || im->fir[i][s][0] >= order)
                return "filter position";
            for (int k = 1; k < MIXER_FIR_WORDS; k++)
                if (im->fir[i][s][k] > big || im->fir[i][s][k] < -big)
                    return "filter memory";
        }
    }
    return nullptr;
}

static void mixer_apply(const MixerImage *im)
{
    // The samples mixed ahead and the resamplers' places mean nothing at
    // another output rate: the run's own stay.
    if (im->rate != Machine->sample_rate)
        return;
    for (int i = 0; i < MIXER_MAX_CHANNELS; i++) {
        MixerChannel *ch = &mx.channels[i];
        ch->samples_available = im->available[i];
        ch->frac = im->frac[i];
        ch->pivot = im->pivot[i];
        ch->state_dirty = im->dirty[i];
        FirState *st[2] = {ch->left_state, ch->right_state};
        for (int s = 0; s < 2; s++)
            if (st[s]) {
                st[s]->index = im->fir[i][s][0];
                std::memcpy(st[s]->values, &im->fir[i][s][1], sizeof st[s]->values);
            }
    }
    for (int k = 0; k < MIXER_CARRY; k++) {
        int at = (mx.accum_base + k) & MIXER_ACCUM_MASK;
        mx.left_accum[at] = im->carry[0][k];
        mx.right_accum[at] = im->carry[1][k];
    }
}

static void mixer_state_loaded()
{
    UINT32 load = state_save_load_serial();
    // The load was refused, possibly after this hook had already put its image in. The serial
    // tells whether that was this same load; only then is the earlier run restored, and clearing
    // applied_load keeps it from being done twice.
    if (state_save_refused()) {
        if (ms.applied_load == load) {
            mixer_apply(&ms.before_load);
            ms.applied_load = 0;
        }
        return;
    }
    if (const char *fault = mixer_image_fault(&ms.image)) {
        state_save_refuse("mixer %s out of range", fault);
        return;
    }
    // The running state must be packed before the image overwrites it, or a later refusal would
    // have nothing to go back to.
    mixer_pack(&ms.before_load);
    mixer_apply(&ms.image);
    ms.applied_load = load;
}

static void mixer_register_state()
{
    // The hook's presence shows that the items are registered already. They point into the static
    // ms, which keeps its address from run to run.
    if (state_save_has_load_hook(mixer_state_loaded))
        return;
    MixerImage &im = ms.image;
    const char *m = "mixer";
    state_save_add_s32(m, 0, "rate", &im.rate, 1);
    state_save_add_u32(m, 0, "samples_available", im.available, MIXER_MAX_CHANNELS);
    state_save_add_s32(m, 0, "frac", im.frac, MIXER_MAX_CHANNELS);
    state_save_add_s32(m, 0, "pivot", im.pivot, MIXER_MAX_CHANNELS);
    state_save_add_s32(m, 0, "state_dirty", im.dirty, MIXER_MAX_CHANNELS);
    state_save_add_s32(m, 0, "filter", &im.fir[0][0][0], MIXER_MAX_CHANNELS * 2 * MIXER_FIR_WORDS);
    state_save_add_s32(m, 0, "carry", &im.carry[0][0], 2 * MIXER_CARRY);
    state_save_add_save_hook(mixer_state_pack);
    state_save_add_load_hook(mixer_state_loaded);
}

// ---- Life cycle -------------------------------------------------------------

int mixer_start()
{
    // Drops the image and load serial of an earlier run, so that a refused load cannot bring back
    // that run's samples.
    ms = {};
    mixer_register_state();
    mixer_channels_clear();
    for (int i = 0; i < MIXER_MAX_CHANNELS; i++) {
        MixerChannel *ch = &mx.channels[i];
        // The file's levels are only noted here; mixer_allocate_channels decides for each channel
        // whether they apply. They must be loaded before this point to count for the run.
        ch->config_mixing_level = mx.saved_levels[i];
        ch->config_default_mixing_level = mx.saved_default_levels[i];
        ch->left_state = fir_state_alloc();
        ch->right_state = fir_state_alloc();
    }
    mx.allocated = 0;
    mx.is_stereo = (Machine->drv->sound_flags & 1) != 0;
    mx.accum_base = 0;
    std::memset(mx.left_accum, 0, sizeof(mx.left_accum));
    std::memset(mx.right_accum, 0, sizeof(mx.right_accum));
    // The sound output sets the length of the first frame; a negative answer becomes a frame of no
    // samples.
    mx.samples_this_frame = osd_audio_open();
    if (mx.samples_this_frame < 0)
        mx.samples_this_frame = 0;
    if (mx.samples_this_frame > MIXER_ACCUM_MASK)
        mx.samples_this_frame = MIXER_ACCUM_MASK;
    mx.sound_enabled = 1;
    mx.running = 1;
    return 0;
}

// Frees what mixer_start and the resampler allocated and nulls the pointers, so a second call
// frees nothing twice. Levels and names stay, so mixer_save_levels can still write this run's
// levels.
void mixer_stop()
{
    mx.running = 0;
    osd_audio_close();
    for (MixerChannel &ch : mx.channels) {
        fir_free(ch.filter);
        fir_state_free(ch.left_state);
        fir_state_free(ch.right_state);
        ch.filter = nullptr;
        ch.left_state = ch.right_state = nullptr;
        // The next run designs its filters afresh.
        ch.from_frequency = ch.to_frequency = ch.lowpass_frequency = 0;
    }
}

void mixer_reset_state()
{
    // The filters and states must be freed before mx is overwritten below, which would lose their
    // pointers.
    if (mx.running)
        mixer_stop();
    UINT8 levels[MIXER_MAX_CHANNELS], defaults[MIXER_MAX_CHANNELS];
    std::memcpy(levels, mx.saved_levels, sizeof levels);
    std::memcpy(defaults, mx.saved_default_levels, sizeof defaults);
    mx = {};
    std::memcpy(mx.saved_levels, levels, sizeof levels);
    std::memcpy(mx.saved_default_levels, defaults, sizeof defaults);
    mixer_channels_clear();
}

// Also forgets the levels read from the settings file, which mixer_reset_state carries over.
void mixer_reset_program_state()
{
    mixer_reset_state();
    mixer_initial_state();
}
MODULE_RESET(mixer_reset_program_state);

static inline INT16 mixer_clip(INT32 v)
{
    return INT16(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

// out = clipped l (mono) or clipped l and r interleaved (r non-null) for n
// samples; eight a step by saturating packs, which clip the same.
static inline void mixer_clip_run(INT16 *out, const INT32 *l, const INT32 *r, size_t n)
{
    size_t k = 0;
#if defined(__SSE2__)
    auto packed = [](const INT32 *in) {
        return _mm_packs_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(in)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 4)));
    };
    // The packs keep the sample order, so the unpacks below give l0 r0 l1 r1 and so on, the same
    // layout as the scalar loop writes for the last samples.
    for (; k + 8 <= n; k += 8) {
        __m128i pl = packed(l + k);
        if (!r) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + k), pl);
            continue;
        }
        __m128i pr = packed(r + k);
        __m128i *o = reinterpret_cast<__m128i *>(out + 2 * k);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(pl, pr));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(pl, pr));
    }
#endif
    for (; k < n; k++) {
        if (!r) {
            out[k] = mixer_clip(l[k]);
        } else {
            out[2 * k] = mixer_clip(l[k]);
            out[2 * k + 1] = mixer_clip(r[k]);
        }
    }
}

void mixer_frame_end()
{
    // Streams are skipped, as mixer_play_streamed_sample_16 mixes them directly. One-shot samples
    // have been brought up to their last change only, so the rest of the frame is filled here,
    // before the rings are read.
    for (int i = 0; i < mx.allocated; i++) {
        MixerChannel *ch = &mx.channels[i];
        if (ch->is_stream || !ch->is_playing)
            continue;
        int left = mx.samples_this_frame - int(ch->samples_available);
        if (left > 0)
            mixer_mix_sample_any(ch, left);
        if (!ch->is_playing)
            mixer_channel_flush(ch);
    }
    const UINT32 spf = UINT32(mx.samples_this_frame);
    // Samples mixed beyond this frame belong to the next: 740 available in a frame of 735 leaves
    // 5. A channel that fell short starts again at 0.
    for (MixerChannel &ch : mx.channels)
        ch.samples_available = ch.samples_available > spf ? ch.samples_available - spf : 0;

    // Clipped out of the rings in runs that end at the ring's end; the
    // rings are cleared behind for the frame after next.
    UINT32 p = UINT32(mx.accum_base);
    INT16 *out = mx.mix_buffer;
    for (UINT32 left = spf; left;) {
        UINT32 run = MIXER_ACCUM_SIZE - p < left ? MIXER_ACCUM_SIZE - p : left;
        INT32 *l = mx.left_accum + p, *r = mx.right_accum + p;
        mixer_clip_run(out, l, mx.is_stereo ? r : nullptr, run);
        out += mx.is_stereo ? 2 * run : run;
        // Channels add to the rings, so anything left here would be heard again when the ring
        // comes round. The right ring is cleared in mono as well.
        std::memset(l, 0, run * sizeof *l);
        std::memset(r, 0, run * sizeof *r);
        left -= run;
        p = (p + run) & MIXER_ACCUM_MASK;
    }
    // The ring holds at most 8191 samples of one frame.
    int next = osd_audio_push_frame(mx.mix_buffer);
    // The output may ask for a different length each frame; it is clamped as in mixer_start.
    mx.samples_this_frame = next < 0 ? 0 : next > MIXER_ACCUM_MASK ? MIXER_ACCUM_MASK : next;
    mx.accum_base = int(p);
}

// ---- Channels ---------------------------------------------------------------

int mixer_allocate_channels(int count, const int *level_words)
{
    // Running out of channels ends the program: the channel numbers handed back are used as
    // indexes without a check.
    if (mx.allocated + count > MIXER_MAX_CHANNELS) {
        errorlog_printf("Too many mixer channels (requested %d, available %d)\n",
                        mx.allocated + count, MIXER_MAX_CHANNELS);
        std::exit(1);
    }
    for (int i = 0; i < count; i++) {
        int chn = mx.allocated + i;
        MixerChannel *ch = &mx.channels[chn];
        // Bits 0-7 hold the level, 8-9 the pan and 10-11 the gain. 0x564 gives level 100, pan 1
        // and gain 1, a doubled volume factor.
        int word = level_words[i];
        ch->default_mixing_level = word & 0xff;
        ch->pan = (word >> 8) & 3;
        ch->gain = (word >> 10) & 3;
        ch->left_volume = ch->right_volume = 100;
        // Values above 100 are taken as a 0-255 scale that ends at 25: 255 becomes 25 and 200
        // becomes 19.
        if (ch->default_mixing_level > 100)
            ch->default_mixing_level = ch->default_mixing_level * 25 / 255;
        ch->mixing_level = ch->default_mixing_level;
        if (!mx.config_invalid) {
            // A saved level counts only while the saved default equals this channel's own; a
            // difference means the file was made for another channel layout.
            if (ch->default_mixing_level == ch->config_default_mixing_level) {
                // A current level the file lacks (0xFF) is no level: keep the default.
                if (ch->config_mixing_level <= 100)
                    ch->mixing_level = ch->config_mixing_level;
            } else {
                // One mismatch discards the whole file: the channels before this one go back to
                // their defaults, and later ones are not compared. A missing file, read as 0xFF
                // defaults, ends here at the first channel.
                mx.config_invalid = 1;
                for (int j = 0; j < chn; j++)
                    mixer_change_channel_level(j, mx.channels[j].default_mixing_level);
            }
        }
        // The pan must be set by now, since the name's suffix depends on it.
        mixer_set_name(chn, nullptr);
    }
    int first = mx.allocated;
    mx.allocated += count;
    return first;
}

int mixer_allocate_channel(int level_word) { return mixer_allocate_channels(1, &level_word); }

void mixer_set_name(int chn, const char *name)
{
    MixerChannel *ch = &mx.channels[chn];
    const char *suffix = ch->pan == MIXER_PAN_LEFT ? " (Lt)" : ch->pan == MIXER_PAN_RIGHT ? " (Rt)" : "";
    char base[MIXER_NAME_SIZE];
    if (name)
        std::snprintf(base, sizeof(base), "%s", name);
    else
        std::snprintf(base, sizeof(base), "<channel #%d>", chn);
    // Keep the suffix whole: cut the name itself when the two do not fit.
    int room = MIXER_NAME_SIZE - 1 - int(std::strlen(suffix));
    std::snprintf(ch->name, sizeof(ch->name), "%.*s%s", room, base, suffix);
}

// Source samples a stream must supply to fill the rest of the frame, one more than the
// rounded-down count so that it does not fall short. With 735 in the frame, 35 available and 22050
// to 44100 Hz, 700 are left: 350 + 1 = 351.
UINT32 mixer_need_samples_this_frame(int chn, int rate)
{
    const MixerChannel *ch = &mx.channels[chn];
    UINT32 spf = UINT32(mx.samples_this_frame);
    UINT32 left = spf > ch->samples_available ? spf - ch->samples_available : 0;
    if (Machine->sample_rate <= 0)
        return 1;
    return UINT32(UINT64(left) * UINT32(rate) / UINT32(Machine->sample_rate)) + 1;
}

void mixer_play_streamed_sample_16(int chn, const INT16 *data, int byte_length, int rate)
{
    if (!Machine->sample_rate)
        return;
    MixerChannel *ch = &mx.channels[chn];
    // From here on the channel belongs to its stream: mixer_start_sample refuses it, and the
    // updates and the frame's end pass over it.
    ch->is_stream = 1;
    int lv = mixer_volume_factor(ch, ch->left_volume);
    int rv = mixer_volume_factor(ch, ch->right_volume);
    // No restart: the resampler goes on where the previous block stopped, so blocks join without a
    // click.
    mixer_channel_resample_set(ch, UINT32(rate), ch->requested_lowpass, 0);
    UINT32 samples = byte_length > 0 ? UINT32(byte_length / 2) : 0;
    // The limit is the ring and not the frame, so the whole block is mixed; what exceeds the frame
    // counts as available for the next one.
    ch->samples_available += mixer_mix_panned(ch, lv, rv, MIXER_ACCUM_MASK, &data, samples);
}

int mixer_samples_this_frame() { return mx.samples_this_frame; }

// ---- Levels -----------------------------------------------------------------

const char *mixer_channel_name(int chn)
{
    return mx.channels[chn].name[0] ? mx.channels[chn].name : nullptr;
}

// The channel is first brought up to the present, so that output due before the change still has
// the old level. The volume, frequency and enable calls do the same.
void mixer_change_channel_level(int chn, int level)
{
    mixer_update_channel(&mx.channels[chn]);
    mx.channels[chn].mixing_level = level;
}

int mixer_channel_level(int chn) { return mx.channels[chn].mixing_level; }
int mixer_channel_default_level(int chn) { return mx.channels[chn].default_mixing_level; }

void mixer_set_volume(int chn, int volume) { mixer_set_stereo_volume(chn, volume, volume); }

void mixer_set_stereo_volume(int chn, int left, int right)
{
    MixerChannel *ch = &mx.channels[chn];
    mixer_update_channel(ch);
    ch->left_volume = left;
    ch->right_volume = right;
}

// Takes effect at the next mixer_channel_resample_set, that is with the next stream block, sample
// start or frequency change.
void mixer_set_lowpass_frequency(int chn, int hz) { mx.channels[chn].requested_lowpass = UINT32(hz); }

void mixer_sound_enable_global_w(int enable)
{
    // Each channel is mixed up to now under the old setting; the switch would otherwise reach back
    // to its last update.
    for (int i = 0; i < mx.allocated; i++)
        mixer_update_channel(&mx.channels[i]);
    mx.sound_enabled = enable;
}

void mixer_load_levels(OsdFile *file)
{
    UINT8 defaults[MIXER_MAX_CHANNELS], levels[MIXER_MAX_CHANNELS];
    std::memset(defaults, 0xff, sizeof(defaults));
    std::memset(levels, 0xff, sizeof(levels));
    UINT32 got = osd_file_read(file, defaults, sizeof(defaults));
    // The current levels are read only after a full table of defaults; otherwise they stay 0xFF,
    // which allocation treats as not set.
    if (got == sizeof(defaults))
        osd_file_read(file, levels, sizeof(levels));
    std::memcpy(mx.saved_default_levels, defaults, sizeof(defaults));
    std::memcpy(mx.saved_levels, levels, sizeof(levels));
    // The new file gets a fresh comparison, even if an earlier one was turned down.
    mx.config_invalid = 0;
    // Outside a run the channels carry the file's levels, so that a save
    // made before the sound starts gives the user's levels back unchanged.
    if (!mx.running)
        for (int i = 0; i < MIXER_MAX_CHANNELS; i++) {
            mx.channels[i].default_mixing_level = defaults[i];
            mx.channels[i].mixing_level = levels[i];
        }
}

// Writes the defaults first and the current levels second, the order mixer_load_levels reads.
// Channels that were not allocated hold 255 after a clear and are written as 0xFF.
void mixer_save_levels(OsdFile *file)
{
    UINT8 defaults[MIXER_MAX_CHANNELS], levels[MIXER_MAX_CHANNELS];
    for (int i = 0; i < MIXER_MAX_CHANNELS; i++) {
        defaults[i] = UINT8(mx.channels[i].default_mixing_level);
        levels[i] = UINT8(mx.channels[i].mixing_level);
    }
    osd_file_write(file, defaults, sizeof(defaults));
    osd_file_write(file, levels, sizeof(levels));
}

// ---- One-shot samples -------------------------------------------------------

static void mixer_start_sample(int chn, const void *data, int byte_length, int rate, int loop,
                               int is_16bit)
{
    MixerChannel *ch = &mx.channels[chn];
    if (!Machine->sample_rate || ch->is_stream)
        return;
    // The sample being replaced is mixed up to this moment first, so its last part is not lost.
    mixer_update_channel(ch);
    mixer_channel_resample_set(ch, UINT32(rate), ch->requested_lowpass, 1);
    if (byte_length < 0)
        byte_length = 0;
    // An odd last byte is dropped, so that the typed pointers in mixer_mix_sample meet the end
    // exactly.
    if (is_16bit)
        byte_length &= ~1;
    // Only the pointer is kept, so the caller's data must stay in place until the sample ends, is
    // stopped or is replaced.
    ch->data_start = ch->data_current = static_cast<const UINT8 *>(data);
    ch->data_end = ch->data_start + byte_length;
    ch->is_playing = 1;
    ch->is_looping = loop;
    ch->is_16bit = is_16bit;
}

void mixer_play_sample(int chn, const INT8 *data, int byte_length, int rate, int loop)
{
    mixer_start_sample(chn, data, byte_length, rate, loop, 0);
}

void mixer_play_sample_16(int chn, const INT16 *data, int byte_length, int rate, int loop)
{
    mixer_start_sample(chn, data, byte_length, rate, loop, 1);
}

void mixer_stop_sample(int chn)
{
    MixerChannel *ch = &mx.channels[chn];
    mixer_update_channel(ch);
    // The update may already have ended and flushed the sample; a second flush would be needless.
    if (ch->is_playing) {
        ch->is_playing = 0;
        mixer_channel_flush(ch);
    }
}

// Updates first, so that a sample which ran out since the last call is reported as stopped and not
// as still playing.
int mixer_is_sample_playing(int chn)
{
    mixer_update_channel(&mx.channels[chn]);
    return mx.channels[chn].is_playing;
}

void mixer_set_sample_frequency(int chn, int rate)
{
    MixerChannel *ch = &mx.channels[chn];
    // Without a playing sample there is nothing to retune; the next start brings its own rate.
    if (!ch->is_playing)
        return;
    mixer_update_channel(ch);
    mixer_channel_resample_set(ch, UINT32(rate), ch->requested_lowpass, 0);
}

// ---- Views ------------------------------------------------------------------

const MixerChannel *mixer_channel(int chn) { return &mx.channels[chn]; }
// The ring is raw: the current frame starts at mixer_accum_base and may wrap, and the sums are not
// yet clipped.
const INT32 *mixer_accumulator(int right) { return right ? mx.right_accum : mx.left_accum; }
int mixer_accum_base() { return mx.accum_base; }
// Holds the clipped output of the last mixer_frame_end, interleaved left and right in stereo, and
// is overwritten by the next one.
const INT16 *mixer_last_output() { return mx.mix_buffer; }

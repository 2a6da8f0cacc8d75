// Sound streams, one entry per mixer channel; a stream of several outputs
// occupies consecutive entries and is rendered through its first one.
#include "sndchips/streams.h"

#include <cmath>
#include <cstring>

#include "base/guardalloc.h"
#include "base/reset.h"
#include "base/profiler.h"
#include "base/errorlog.h"
#include "state.h"
#include "sndchips/mixer.h"
#include "sndchips/timebase.h"
#include "zyla.h"

// Collects the chips' samples in one buffer per mixer channel and hands each frame's worth to the
// mixer. stream_init or stream_init_multi claims channels and buffers; stream_update then renders
// up to the present moment, and streams_frame_end renders the rest, rewinds the positions and
// passes the buffers on. Both reach the chip's callback through stream_render, which continues at
// the stream's position. A non-null buffer marks an entry of st as in use. Save states go through
// fixed images of the entries, packed for a save and applied after a load.
struct SoundStream {
    // The channel loops step by this count, so it must be at least 1; unused entries keep 1.
    int outputs = 1;
    INT16 *buffer;
    int sample_rate;
    // Samples rendered since the frame began, and so the index where the next one goes.
    int position;
    int sample_period_us;
    int param;
    stream_callback callback;
    stream_callback_multi callback_multi;
    INT32 filter_memory;
    int R1, R2, R3, cap;
};

// What a save state holds of a stream: the samples it made since the
// frame began (a chip brought up to date between the frame's end and the
// save), its place, and its filter's memory.
enum { STREAM_CARRY = 4096 };
struct StreamImage {
    INT32 rate;       // the stream's sample rate when saved
    INT32 position;
    INT32 filter_memory;
    INT16 carry[STREAM_CARRY];
};

struct StreamsState {
    SoundStream streams[MIXER_MAX_CHANNELS];
    StreamImage image[MIXER_MAX_CHANNELS];        // the registered items
    StreamImage before_load[MIXER_MAX_CHANNELS];  // for a refused load
    UINT32 applied_load;                          // the load put in; 0 = none
};
static StreamsState st;

int streams_init()
{
    // The buffers are not freed here, so streams_stop must have released those of an earlier run.
    st = {};
    return 0;
}

void streams_stop()
{
    for (SoundStream &s : st.streams) {
        guarded_free(s.buffer);
        s.buffer = nullptr;
    }
}

static void streams_reset_state()
{
    // The buffers go first, as clearing st loses the pointers to them.
    streams_stop();
    st = {};
}
MODULE_RESET(streams_reset_state);

static void streams_pack_into(StreamImage *images)
{
    for (int ch = 0; ch < MIXER_MAX_CHANNELS; ch++) {
        const SoundStream *s = &st.streams[ch];
        StreamImage *im = &images[ch];
        *im = {};
        if (!s->buffer)
            continue;
        im->rate = s->sample_rate;
        // A position of 5000 is saved as 4096; after the load the stream renders on from there.
        im->position = s->position < STREAM_CARRY ? s->position : STREAM_CARRY;
        if (s->position > STREAM_CARRY)
            errorlog_printf("stream %d: %d samples of the frame, %d saved\n", ch, s->position, STREAM_CARRY);
        im->filter_memory = s->filter_memory;
        memcpy(im->carry, s->buffer, size_t(im->position) * sizeof(INT16));
    }
}

// Expects positions of 0 to STREAM_CARRY, which streams_loaded checks beforehand, since they
// become the length of the copy.
static void streams_apply(const StreamImage *images)
{
    for (int ch = 0; ch < MIXER_MAX_CHANNELS; ch++) {
        SoundStream *s = &st.streams[ch];
        const StreamImage *im = &images[ch];
        if (!s->buffer)
            continue;
        s->filter_memory = im->filter_memory;
        // Samples made at another rate are not this stream's: the frame is
        // made afresh from the loaded chip.
        if (im->rate != s->sample_rate) {
            s->position = 0;
            continue;
        }
        s->position = im->position;
        memcpy(s->buffer, im->carry, size_t(im->position) * sizeof(INT16));
    }
}

static void streams_pack() { streams_pack_into(st.image); }

// After a load: the image goes in unless the load is refused; a refused
// load that had put it in gets the streams of before the load back.
static void streams_loaded()
{
    UINT32 load = state_save_load_serial();
    if (state_save_refused()) {
        // Equal serials mean this very load has changed the streams; a load refused before it was
        // applied has nothing to undo.
        if (st.applied_load == load) {
            streams_apply(st.before_load);
            st.applied_load = 0;
        }
        return;
    }
    // All positions are checked before any stream is touched, so a refusal here needs no undoing.
    for (int ch = 0; ch < MIXER_MAX_CHANNELS; ch++)
        if (st.streams[ch].buffer && (st.image[ch].position < 0 || st.image[ch].position > STREAM_CARRY)) {
            state_save_refuse("stream %d position out of range", ch);
            return;
        }
    // The snapshot must come before the apply, or it would hold the loaded streams.
    streams_pack_into(st.before_load);
    streams_apply(st.image);
    st.applied_load = load;
}

static void stream_register_state(int ch)
{
    StreamImage *im = &st.image[ch];
    state_save_select_tag(0);
    state_save_add_s32("stream", ch, "rate", &im->rate, 1);
    state_save_add_s32("stream", ch, "position", &im->position, 1);
    state_save_add_s32("stream", ch, "filter_memory", &im->filter_memory, 1);
    state_save_add_s16("stream", ch, "carry", im->carry, STREAM_CARRY);
    // One pair of hooks serves all channels. A second streams_loaded would take its snapshot from
    // streams already loaded, and a refused load could not be undone.
    if (!state_save_has_load_hook(streams_loaded)) {
        state_save_add_save_hook(streams_pack);
        state_save_add_load_hook(streams_loaded);
    }
}

static int stream_setup_output(int ch, int sample_rate)
{
    SoundStream *s = &st.streams[ch];
    s->buffer = static_cast<INT16 *>(guarded_malloc(STREAM_BUFFER_SAMPLES * sizeof(INT16)));
    if (!s->buffer)
        return -1;
    s->sample_rate = sample_rate;
    s->position = 0;
    stream_register_state(ch);
    // Whole microseconds, rounded down: 44100 Hz gives 22. The test keeps a rate of 0 out of the
    // division.
    s->sample_period_us = sample_rate > 0 ? 1000000 / sample_rate : 0;
    return 0;
}

int stream_init(const char *name, int level_word, int sample_rate, int param,
                stream_callback callback)
{
    int ch = mixer_allocate_channel(level_word);
    st.streams[ch].outputs = 1;
    mixer_set_name(ch, name);
    if (stream_setup_output(ch, sample_rate))
        return -1;
    SoundStream *s = &st.streams[ch];
    s->param = param;
    s->callback = callback;
    s->R1 = s->R2 = s->R3 = s->cap = 0;
    return ch;
}

int stream_init_multi(int count, const char *const *names, const int *level_words,
                      int sample_rate, int param, stream_callback_multi callback)
{
    int first = mixer_allocate_channels(count, level_words);
    // Only the first entry gets the count, param and callback; the others keep outputs at 1 and
    // have just their own buffer, position and filter.
    st.streams[first].outputs = count;
    for (int i = 0; i < count; i++) {
        mixer_set_name(first + i, names[i]);
        if (stream_setup_output(first + i, sample_rate))
            return -1;
    }
    SoundStream *s = &st.streams[first];
    s->param = param;
    s->callback_multi = callback;
    s->R1 = s->R2 = s->R3 = s->cap = 0;
    return first;
}

// Renders `length` samples from the stream's current position on.
static void stream_render(int ch, int length)
{
    SoundStream *s = &st.streams[ch];
    // The buffer holds one frame of at most 16384 samples.
    if (length > STREAM_BUFFER_SAMPLES - s->position)
        length = STREAM_BUFFER_SAMPLES - s->position;
    if (length <= 0)
        return;
    if (s->outputs <= 1) {
        if (s->callback)
            s->callback(s->param, s->buffer + s->position, length);
        s->position += length;
        return;
    }
    // One write pointer per output, each into its own buffer, so that a single callback fills them
    // all for the same span of time.
    INT16 *buffers[MIXER_MAX_CHANNELS];
    for (int i = 0; i < s->outputs; i++)
        buffers[i] = st.streams[ch + i].buffer + st.streams[ch + i].position;
    if (s->callback_multi)
        s->callback_multi(s->param, buffers, length);
    for (int i = 0; i < s->outputs; i++)
        st.streams[ch + i].position += length;
}

static bool stream_valid(int ch)
{
    return ch >= 0 && ch < MIXER_MAX_CHANNELS && st.streams[ch].buffer;
}

// For a stream of several outputs ch must be the first one, which holds the callback.
void stream_update(int ch, int min_interval_us)
{
    if (Machine->sample_rate == 0 || !stream_valid(ch))
        return;
    SoundStream *s = &st.streams[ch];
    // Half-way through a frame that needs 735 samples, 367 are due; with 300 rendered, 67 are
    // left. At 22 microseconds each that is 1474, so a min_interval_us of 1000 lets them be
    // rendered and 2000 leaves them for later.
    int due = sound_frame_position(int(mixer_need_samples_this_frame(ch, s->sample_rate)));
    int length = due - s->position;
    if (INT64(length) * s->sample_period_us > min_interval_us) {
        profiler_mark(PROFILER_SOUND);
        stream_render(ch, length);
        profiler_mark(PROFILER_END);
    }
}

void stream_set_RC_filter(int ch, int R1, int R2, int R3, int cap)
{
    if (ch < 0 || ch >= MIXER_MAX_CHANNELS)
        return;
    st.streams[ch].R1 = R1;
    st.streams[ch].R2 = R2;
    st.streams[ch].R3 = R3;
    st.streams[ch].cap = cap;
}

void stream_apply_RC_filter(int ch, INT16 *y, int n, int sample_rate)
{
    SoundStream *s = &st.streams[ch];
    if (s->cap == 0 || n < 1 || sample_rate <= 0)
        return;
    float cf = float(s->cap * 1e-12);
    // R1 lies in parallel with R2 and R3 in series: 1000, 600 and 400 give 1000 * 1000 / 2000 =
    // 500 ohms.
    double sum = double(s->R1) + s->R2 + s->R3;
    double req = sum != 0.0 ? double(s->R1) * (double(s->R2) + s->R3) / sum : 0.0;
    // The share of the previous output kept per sample, in 65536ths. With 500 ohms, 100000 pF and
    // 20000 Hz the exponent is -1 and K is 24109, so a step from 0 to 1000 comes out as 633. A
    // resistance of 0 gives K = 0 and leaves the samples unchanged.
    double k = req > 0.0 ? 65536.0 * std::exp(-1.0 / (req * double(cf)) / sample_rate) : 0.0;
    INT64 K = INT64(k);
    INT64 prev = s->filter_memory;
    for (int i = 0; i < n; i++) {
        INT64 v = y[i];
        v += (prev - v) * K / 65536;
        y[i] = INT16(UINT16(UINT64(v)));
        prev = y[i];
    }
    s->filter_memory = y[n - 1];
}

void streams_frame_end()
{
    if (Machine->sample_rate == 0)
        return;
    for (int ch = 0; ch < MIXER_MAX_CHANNELS; ch += st.streams[ch].outputs) {
        SoundStream *s = &st.streams[ch];
        if (!s->buffer)
            continue;
        // The count for the whole frame, not just the part due now; samples already rendered by
        // stream_update are subtracted.
        int newpos = int(mixer_need_samples_this_frame(ch, s->sample_rate));
        int length = newpos - s->position;
        if (length > 0)
            stream_render(ch, length);
        // Only the positions are rewound. The buffers keep their samples for the mixer loop below.
        for (int i = 0; i < s->outputs; i++)
            st.streams[ch + i].position = 0;
        if (length > 0)
            for (int i = 0; i < s->outputs; i++) {
                SoundStream *o = &st.streams[ch + i];
                stream_apply_RC_filter(ch + i, o->buffer,
                                       length < STREAM_BUFFER_SAMPLES ? length : STREAM_BUFFER_SAMPLES,
                                       o->sample_rate);
            }
    }
    for (int ch = 0; ch < MIXER_MAX_CHANNELS; ch += st.streams[ch].outputs) {
        if (!st.streams[ch].buffer)
            continue;
        for (int i = 0; i < st.streams[ch].outputs; i++) {
            SoundStream *o = &st.streams[ch + i];
            UINT32 need = mixer_need_samples_this_frame(ch + i, o->sample_rate);
            if (need > STREAM_BUFFER_SAMPLES)
                need = STREAM_BUFFER_SAMPLES;
            // The length is in bytes: 735 samples make 1470.
            mixer_play_streamed_sample_16(ch + i, o->buffer, int(2 * need), o->sample_rate);
        }
    }
}

const INT16 *stream_buffer(int ch) { return stream_valid(ch) ? st.streams[ch].buffer : nullptr; }
int stream_position(int ch) { return ch >= 0 && ch < MIXER_MAX_CHANNELS ? st.streams[ch].position : 0; }

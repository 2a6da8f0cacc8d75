// WAV writer: a 44-byte header whose two lengths are filled in at close,
// then interleaved little-endian 16-bit samples.
#include "formats/wav.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/guardalloc.h"

struct WavFile {
    FILE *file;
    long riff_length_at;   // position of the RIFF length field
    long data_length_at;   // position of the data length field
};

static void put_le16(UINT8 *p, UINT32 v)
{
    p[0] = (UINT8)v;
    p[1] = (UINT8)(v >> 8);
}

static void put_le32(UINT8 *p, UINT32 v)
{
    put_le16(p, v & 0xffff);
    put_le16(p + 2, v >> 16);
}

WavFile *wav_file_open(const char *filename, int sample_rate, int channels)
{
    WavFile *wav = (WavFile *)guarded_malloc(sizeof(WavFile));
    if (!wav)
        return NULL;
    wav->file = fopen(filename, "wb");
    if (!wav->file) {
        guarded_free(wav);
        return NULL;
    }
    UINT8 h[44];
    memcpy(h, "RIFF", 4);
    put_le32(h + 4, 0);
    memcpy(h + 8, "WAVEfmt ", 8);
    put_le32(h + 16, 16);
    put_le16(h + 20, 1);
    put_le16(h + 22, (UINT32)channels);
    put_le32(h + 24, (UINT32)sample_rate);
    put_le32(h + 28, (UINT32)sample_rate * (UINT32)channels * 2);
    put_le16(h + 32, (UINT32)channels * 2);
    put_le16(h + 34, 16);
    memcpy(h + 36, "data", 4);
    put_le32(h + 40, 0);
    wav->riff_length_at = 4;
    wav->data_length_at = 40;
    fwrite(h, 1, sizeof h, wav->file);
    return wav;
}

static INT16 wav_clip(INT32 value, int shift)
{
    INT32 v = value >> shift;
    return (INT16)(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Appends frames taken from one source (mono, or samples as they are) or
// two interleaved ones, of 16-bit or of 32-bit (wide) values, as one block.
static void wav_append(WavFile *wav, const void *first, const void *second, int frames, int wide, int shift)
{
    if (!wav || frames <= 0)
        return;
    int channels = second ? 2 : 1;
    UINT8 *block = (UINT8 *)guarded_malloc((size_t)frames * channels * 2);
    if (!block)
        return;
    UINT8 *out = block;
    for (int f = 0; f < frames; f++) {
        for (int c = 0; c < channels; c++, out += 2) {
            const void *src = c ? second : first;
            INT16 v = wide ? wav_clip(((const INT32 *)src)[f], shift) : ((const INT16 *)src)[f];
            put_le16(out, (UINT16)v);
        }
    }
    fwrite(block, 2, (size_t)frames * channels, wav->file);
    fflush(wav->file);
    guarded_free(block);
}

void wav_write_16(WavFile *wav, const INT16 *samples, int count) { wav_append(wav, samples, NULL, count, 0, 0); }

void wav_write_32(WavFile *wav, const INT32 *samples, int count, int shift)
{
    wav_append(wav, samples, NULL, count, 1, shift);
}

void wav_write_stereo_16(WavFile *wav, const INT16 *left, const INT16 *right, int count)
{
    wav_append(wav, left, right, count, 0, 0);
}

void wav_write_stereo_32(WavFile *wav, const INT32 *left, const INT32 *right, int count, int shift)
{
    wav_append(wav, left, right, count, 1, shift);
}

void wav_file_close(WavFile *wav)
{
    if (!wav)
        return;
    long total = ftell(wav->file);
    const long fields[2] = {wav->riff_length_at, wav->data_length_at};
    for (long at : fields) {
        // each length counts the bytes after its own field; a file past
        // 4 GiB keeps the largest length the field can hold
        long length = total - 4 - at;
        UINT8 raw[4];
        put_le32(raw, length < 0 ? 0 : length > 0xffffffffL ? 0xffffffffu : (UINT32)length);
        fseek(wav->file, at, SEEK_SET);
        fwrite(raw, 1, 4, wav->file);
    }
    fclose(wav->file);
    guarded_free(wav);
}

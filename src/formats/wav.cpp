// WAV writer: a 44-byte header whose two lengths are filled in at close,
// then interleaved little-endian 16-bit samples.
#include "formats/wav.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    WavFile *wav = (WavFile *)malloc(sizeof(WavFile));
    if (!wav)
        return NULL;
    wav->file = fopen(filename, "wb");
    if (!wav->file) {
        free(wav);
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

// Writes count 16-bit samples taken by index from a source, as one block.
template <typename Sample>
static void wav_write_block(WavFile *wav, int count, Sample sample)
{
    if (!wav || count <= 0)
        return;
    UINT8 *block = (UINT8 *)malloc((size_t)count * 2);
    if (!block)
        return;
    for (int i = 0; i < count; i++)
        put_le16(block + 2 * i, (UINT16)sample(i));
    fwrite(block, 2, (size_t)count, wav->file);
    fflush(wav->file);
    free(block);
}

void wav_write_16(WavFile *wav, const INT16 *samples, int count)
{
    wav_write_block(wav, count, [&](int i) { return samples[i]; });
}

void wav_write_32(WavFile *wav, const INT32 *samples, int count, int shift)
{
    wav_write_block(wav, count, [&](int i) { return wav_clip(samples[i], shift); });
}

void wav_write_stereo_16(WavFile *wav, const INT16 *left, const INT16 *right, int count)
{
    wav_write_block(wav, 2 * count, [&](int i) { return (i & 1 ? right : left)[i / 2]; });
}

void wav_write_stereo_32(WavFile *wav, const INT32 *left, const INT32 *right, int count, int shift)
{
    wav_write_block(wav, 2 * count, [&](int i) { return wav_clip((i & 1 ? right : left)[i / 2], shift); });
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
    free(wav);
}

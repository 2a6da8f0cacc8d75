// Writer of RIFF WAVE files with 16-bit PCM samples, for recording sound.
#pragma once

#include "zytypes.h"

struct WavFile;

// Creates the file and writes the header; NULL when it cannot be created.
WavFile *wav_file_open(const char *filename, int sample_rate, int channels);
void wav_write_16(WavFile *wav, const INT16 *samples, int count);
// Each value shifted right by shift bits and clipped to 16 bits.
void wav_write_32(WavFile *wav, const INT32 *samples, int count, int shift);
void wav_write_stereo_16(WavFile *wav, const INT16 *left, const INT16 *right, int count);
void wav_write_stereo_32(WavFile *wav, const INT32 *left, const INT32 *right, int count, int shift);
// Fills in the two lengths, closes the file and frees the handle.
void wav_file_close(WavFile *wav);

// ROM identification: files, zip members and directories of them looked up
// by CRC-32 in the ROM lists of every game; and the 8-character wildcard
// comparison of the listings.
#pragma once

#include "zytypes.h"

// Summary of one identification run: 0 nothing identified yet, 1 every file
// found, 2 no file found, 3 some found and some not.
extern int ident_result;
// Set: nothing is printed per file (isknown).
extern int ident_quiet;

// Identifies a file, a .zip archive or (with descend set) the files and
// archives directly in a directory.
void romident_path(const char *path, int descend);
void romident_file(const char *path);
void romident_zip(const char *path);
void romident_directory(const char *path);
// Prints and records the identification of one file.
void romident_report(const char *name, UINT32 crc, UINT64 length);

// 0 when the first 8 characters of a and b match ('*' and '?' wildcards on
// either side, case ignored), else non-zero.
int wildcard_compare8(const char *a, const char *b);

// File-system services beyond the C library's streams: making folders and
// forcing a written file to the disk.
#pragma once

#include <cstdio>

// Makes the folder `path` and every missing folder above it. 0 when the
// folder exists afterwards; otherwise -1 with errno telling why.
int plat_make_directories(const char *path);

// Forces the data written through `stream` (already flushed) to the disk.
// 0 on success, -1 with errno set.
int plat_stream_sync(FILE *stream);

// Creates (or empties) the regular file `path` for writing, as fopen "w"
// does, but refuses a symbolic link (errno ELOOP) and anything that is no
// regular file, such as a FIFO or a device (errno EINVAL), without waiting
// on it. The stream, or NULL with errno set.
FILE *plat_file_create_regular(const char *path);

// A fuzz input as an in-memory file of the file access layer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/fileio.h"

// A kind-1 handle over a copy of the input; free its data after use.
inline OsdFile fuzz_memory_file(const uint8_t *data, size_t size)
{
    OsdFile file;
    memset(&file, 0, sizeof file);
    file.kind = OSD_KIND_MEMORY;
    file.data = (UINT8 *)malloc(size + 1);
    memcpy(file.data, data, size);
    file.length = size;
    return file;
}

// Helpers shared by the UI tests.
#pragma once

#include <string>

#include "host/fileio.h"

// An in-memory file over a copy of text, for readers that take an OsdFile.
struct TextFile {
    std::string text;
    OsdFile file{};
    explicit TextFile(std::string t) : text(std::move(t))
    {
        file.kind = OSD_KIND_MEMORY;
        file.data = (UINT8 *)text.data();
        file.length = text.size();
        file.offset = 0;
    }
    OsdFile *get() { return &file; }
};

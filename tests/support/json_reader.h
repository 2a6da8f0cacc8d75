// A small JSON reader for the single-step CPU suites: null, numbers,
// strings, arrays and objects, read from gzip'd files. Numbers are kept as
// integers (the suites hold no fractions); string escapes keep the escaped
// character as it stands.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zytypes.h"

struct Json {
    enum Kind { NUL, NUM, STR, ARR, OBJ } kind = NUL;
    long num = 0;
    std::string str;
    std::vector<Json> items;                             // ARR
    std::vector<std::pair<std::string, Json>> members;   // OBJ, in file order

    // The member with this key, or null.
    const Json *get(const char *key) const;
    // The number of the member with this key; 0 when there is none.
    long value(const char *key) const;
    UINT32 u32(const char *key) const { return (UINT32)value(key); }
};

// Parses one value from text[0, size); false when the text is malformed or
// nested deeper than 64 levels.
bool json_parse(const char *text, size_t size, Json *out);
// Reads a whole gzip'd (or plain) file into *out; false when it cannot be
// read to its end.
bool json_read_gzip(const std::string &path, std::string *out);

// Fixed-width integer names used throughout the emulator.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t  UINT8;
typedef int8_t   INT8;
typedef uint16_t UINT16;
typedef int16_t  INT16;
typedef uint32_t UINT32;
typedef int32_t  INT32;
typedef uint64_t UINT64;
typedef int64_t  INT64;

// Emulated time in seconds; TIME_NEVER stands for "never".
typedef double zyla_time;
constexpr double TIME_NEVER = 1e30;

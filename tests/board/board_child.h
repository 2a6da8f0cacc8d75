// A board run in a child process (a run owns the process's module state)
// that hands numbers back to the test, and the hash the tests keep frames by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Runs `body` in a child; what it fills comes back when it returns true.
// Empty when the child failed.
std::vector<uint64_t> board_in_child(const std::function<bool(std::vector<uint64_t> *)> &body);

// FNV-1a over `bytes` bytes, going on from `h`.
uint64_t board_fnv(const void *data, size_t bytes, uint64_t h = 1469598103934665603ull);

// The checks of the MicroCore Labs opcode test (mcl68/Test_Suite.bin) that
// expect what this core's rules define otherwise, each replaced by a NOP,
// with its rule. Shared by the whole-program test and the benchmark.
#pragma once

#include "zytypes.h"

#include <cstddef>
#include <vector>

struct Mcl68Patch {
    UINT32 address;   // a branch to itself (BNE *) taken when the check fails
    const char *rule;
};

inline constexpr UINT32 MCL68_DONE = 0x00F000;   // success: a branch to itself here

inline constexpr const char *MCL68_SR_MASK =
    "MOVE from SR: the 68000's SR mask 0xA71F keeps bits 5-7, 11, 12 and 14 at 0, "
    "where the check expects the bits MOVE to SR was given";
inline constexpr const char *MCL68_ABCD =
    "ABCD over every byte 0x00-0x99: non-decimal digits (0xA-0xF) take this core's "
    "correction steps, so the sums and carry counts differ";
inline constexpr const char *MCL68_SBCD =
    "SBCD over every byte 0x00-0x99: non-decimal digits (0xA-0xF) take this core's "
    "correction steps, so the differences and borrow counts differ";

inline constexpr Mcl68Patch mcl68_patches[] = {
    // MOVE SR,<ea> after MOVE #$275A,SR and the like, one per destination mode.
    {0x239E, MCL68_SR_MASK}, {0x23B0, MCL68_SR_MASK}, {0x23C8, MCL68_SR_MASK},
    {0x23E0, MCL68_SR_MASK}, {0x23F6, MCL68_SR_MASK}, {0x240E, MCL68_SR_MASK},
    {0x241E, MCL68_SR_MASK}, {0x2432, MCL68_SR_MASK},
    // ABCD loops with X clear and with X set: carries, register sums, memory sums.
    {0x2D7E, MCL68_ABCD}, {0x2D86, MCL68_ABCD}, {0x2D8E, MCL68_ABCD},
    {0x2DF8, MCL68_ABCD}, {0x2E00, MCL68_ABCD}, {0x2E08, MCL68_ABCD},
    // SBCD loops, the same three checks twice.
    {0x2E94, MCL68_SBCD}, {0x2E9C, MCL68_SBCD}, {0x2EA4, MCL68_SBCD},
    {0x2F0E, MCL68_SBCD}, {0x2F16, MCL68_SBCD}, {0x2F1E, MCL68_SBCD},
};

// Replaces each patched check of the program image (bytes in memory order)
// by a NOP; false, and the image unchanged from there, when a patched
// address does not hold the expected BNE *.
inline bool mcl68_apply_patches(std::vector<UINT8> *image, const Mcl68Patch **mismatch = nullptr)
{
    for (const Mcl68Patch &p : mcl68_patches) {
        UINT8 *w = image->size() >= p.address + 2 ? &(*image)[p.address] : nullptr;
        if (!w || w[0] != 0x66 || w[1] != 0xFE) {
            if (mismatch) *mismatch = &p;
            return false;
        }
        w[0] = 0x4E;
        w[1] = 0x71;
    }
    return true;
}

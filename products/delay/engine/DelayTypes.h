#pragma once
// The delay types in the order of the "TapeMode" parameter: its value texts, the editor's list and
// the lines the engine runs all come from this one table.

#include <array>
#include <cstdint>

struct DelayType
{
    const char* name;
    int32_t stages; // buckets of each bucket-brigade line; 0: the tape lines
};

inline constexpr std::array<DelayType, 7> delayTypes { {
    { "Tape Delay", 0 },
    { "BBD 1024", 1024 },
    { "BBD 2048", 2048 },
    { "BBD 4096", 4096 },
    { "BBD 8192", 8192 },
    { "BBD 16384", 16384 },
    { "BBD 32768", 32768 },
} };

#pragma once

#include <cstdint>

namespace nembra::crusher
{

// The module-wide dither noise: one linear congruential sequence
// (state = state * 69069 + 1234567, wrapping, starting at 1 when the module loads)
// shared by every engine and channel. Engines on different audio threads reserve a
// run of the sequence in one atomic step and then walk it locally.
namespace noise
{
    constexpr uint32_t multiplier = 69069u;
    constexpr uint32_t increment = 1234567u;

    constexpr uint32_t next (uint32_t state) noexcept { return state * multiplier + increment; }

    // The state after `count` steps from `state`, in O(log count).
    uint32_t advance (uint32_t state, uint64_t count) noexcept;

    // Takes the next `count` states of the shared sequence for the caller alone and
    // returns the state they start from: the caller's first value is next (returned).
    uint32_t reserve (uint32_t count) noexcept;

    // The noise value of a state, in -1..1.
    inline float value (uint32_t state) noexcept
    {
        return static_cast<float> (static_cast<int32_t> (state)) * 4.656612873e-10f; // 2^-31
    }
} // namespace noise

} // namespace nembra::crusher

#pragma once

#include <cstdint>

namespace nembra::crusher
{

// 1024 windowed-sinc low-pass rows of 63 taps; row k cuts at k/1023 of Nyquist.
//
// Storage is laid out for the filter's inner loop: a row is 64 floats starting on a cache
// line, a zero followed by taps 62 down to 0, so that it lines up with 64 consecutive inputs
// stored oldest first (the zero meets the input 63 samples ago, which has left the filter).
// The rows are symmetric, so taps 62..0 are taps 0..62. Use tap () for the natural order.
struct FirTable
{
    static constexpr int32_t numRows = 1024;
    static constexpr int32_t numTaps = 63;
    static constexpr int32_t stride = 64;
    static constexpr int32_t centreTap = 31;

    FirTable();

    // A zero, then taps 62..0: the weights of the inputs 63..0 samples ago.
    const float* row (int32_t k) const noexcept { return coefficients[k]; }

    // Tap j (0..62) of row k: the weight of the input j samples ago.
    float tap (int32_t k, int32_t j) const noexcept { return coefficients[k][stride - 1 - j]; }

    alignas (64) float coefficients[numRows][stride];
};

// The one shared table, built on first use (the engine constructor touches it, so
// it is never built on the audio thread).
const FirTable& firTable();

} // namespace nembra::crusher

#pragma once
// Two channels of uniform noise drawn in turn from one generator (left, right, left, ...), as the delay
// engine's tests and every engine benchmark feed their engines. Plain C++: benchmarks include it too.

#include <random>
#include <vector>

namespace signal_tools
{
struct StereoSignal
{
    std::vector<float> left, right;

    explicit StereoSignal (int n = 0) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
    int size() const { return (int) left.size(); }
};

inline StereoSignal interleavedNoise (int n, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    StereoSignal s (n);
    for (int i = 0; i < n; ++i)
    {
        s.left[(size_t) i] = dist (rng);
        s.right[(size_t) i] = dist (rng);
    }
    return s;
}
} // namespace signal_tools

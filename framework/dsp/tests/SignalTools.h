#pragma once
// Small signal helpers for the engine tests: test signals, block-wise rendering, tone measurement.

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace signal_tools
{
using Buffer = std::vector<std::vector<float>>;

inline constexpr double kPi = 3.14159265358979323846;

inline std::vector<float> noise (int n, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}

// Two channels of noise, each from a generator of its own (seeds 1 and 2).
inline Buffer stereoNoise (int n, float amplitude = 0.5f)
{
    return { noise (n, amplitude, 1), noise (n, amplitude, 2) };
}

// Two channels of silence.
inline Buffer silence (int n)
{
    return Buffer (2, std::vector<float> ((size_t) n));
}

inline std::vector<float> sine (int n, double hz, double fs, float amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) (amplitude * std::sin (2.0 * kPi * hz * i / fs));
    return x;
}

// Runs the engine over the channels in place, block by block, as a host would.
template <class Engine>
void renderChannels (Engine& engine, std::vector<float*> channels, size_t n, int blockSize)
{
    std::vector<float*> block (channels.size());
    for (size_t pos = 0; pos < n; pos += (size_t) blockSize)
    {
        const int len = (int) std::min (n - pos, (size_t) blockSize);
        for (size_t c = 0; c < channels.size(); ++c)
            block[c] = channels[c] + pos;
        engine.process (block.data(), (int) channels.size(), len);
    }
}

// The same for a buffer, for a stereo pair held as two vectors, and for one channel alone.
template <class Engine>
void render (Engine& engine, Buffer& channels, int blockSize = 512)
{
    std::vector<float*> starts;
    for (auto& channel : channels)
        starts.push_back (channel.data());
    renderChannels (engine, std::move (starts), channels[0].size(), blockSize);
}

template <class Engine>
void render (Engine& engine, std::vector<float>& left, std::vector<float>& right, int blockSize = 512)
{
    renderChannels (engine, { left.data(), right.data() }, left.size(), blockSize);
}

template <class Engine>
void renderMono (Engine& engine, std::vector<float>& channel, int blockSize = 512)
{
    renderChannels (engine, { channel.data() }, channel.size(), blockSize);
}

// Complex amplitude of the tone at hz over [begin, end); use a whole number of periods.
inline std::complex<double> toneAmplitude (const std::vector<float>& x, int begin, int end, double hz, double fs)
{
    std::complex<double> sum = 0.0;
    for (int i = begin; i < end; ++i)
        sum += (double) x[(size_t) i] * std::polar (1.0, -2.0 * kPi * hz * i / fs);
    return sum * (2.0 / (end - begin));
}

inline double maxAbs (const std::vector<float>& x, int begin = 0, int end = -1)
{
    if (end < 0)
        end = (int) x.size();
    double m = 0.0;
    for (int i = begin; i < end; ++i)
        m = std::max (m, (double) std::abs (x[(size_t) i]));
    return m;
}

inline double maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b, int begin = 0, int end = -1)
{
    if (end < 0)
        end = (int) std::min (a.size(), b.size());
    double m = 0.0;
    for (int i = begin; i < end; ++i)
        m = std::max (m, std::abs ((double) a[(size_t) i] - (double) b[(size_t) i]));
    return m;
}

inline bool allFinite (const std::vector<float>& x, int begin = 0, int end = -1)
{
    if (end < 0)
        end = (int) x.size();
    return std::all_of (x.begin() + begin, x.begin() + end, [] (float v) { return std::isfinite (v); });
}

inline bool anySubnormal (const std::vector<float>& x)
{
    return std::any_of (x.begin(), x.end(), [] (float v) { return std::fpclassify (v) == FP_SUBNORMAL; });
}

// Lag (0..maxLag) at which b best matches a delayed: b[n] ~ a[n - lag].
inline int bestLag (const std::vector<float>& a, const std::vector<float>& b, int maxLag)
{
    int best = 0;
    double bestValue = -1.0e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (size_t i = (size_t) lag; i < b.size(); ++i)
            sum += (double) b[i] * (double) a[i - (size_t) lag];
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}
} // namespace signal_tools

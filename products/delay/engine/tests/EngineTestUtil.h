#pragma once
// Runs a DelayEngine over whole signals in host-sized blocks.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "framework/dsp/tests/StereoNoise.h"
#include "products/delay/engine/DelayEngine.h"

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

inline int samplesFor (float seconds) { return (int) std::lround (seconds * kRate); }

using Stereo = signal_tools::StereoSignal;

struct Settings
{
    unsigned int type = 0;
    float timeMs = 100.0f;
    float feedback = 0.0f;
    float mix = 1.0f;
    float pingPong = 0.0f;
    float tone = 64.0f;
    float spin = 0.0f;
};

inline Stereo noise (int n, float amplitude, unsigned seed = 1) { return signal_tools::interleavedNoise (n, amplitude, seed); }

// Processes `signal` in place, stereo, in blocks of `block` samples.
inline void render (DelayEngine& engine, Stereo& signal, int block = kBlock)
{
    for (int start = 0; start < signal.size(); start += block)
    {
        const int n = std::min (block, signal.size() - start);
        float* channels[] = { signal.left.data() + start, signal.right.data() + start };
        engine.process (channels, 2, n);
    }
}

inline Stereo renderSilence (DelayEngine& engine, int n)
{
    Stereo s (n);
    render (engine, s);
    return s;
}

// An engine prepared at 48 kHz with the given settings, its smoothers settled and its lines full of
// silence (the type change has cleared them before the settling run). The default settling time also
// lets a tape line finish its glide from 0.5 s and its slow catch-up to within a sample.
inline std::unique_ptr<DelayEngine> makeEngine (const Settings& s, float settleSeconds = -1.0f)
{
    auto engine = std::make_unique<DelayEngine>();
    engine->prepare (kRate);
    engine->timeMs.store (s.timeMs);
    engine->feedback.store (s.feedback);
    engine->mix.store (s.mix);
    engine->setPingPong (s.pingPong);
    engine->setTone (s.tone);
    engine->setSpin (s.spin);
    engine->setType (s.type);
    const float settle = settleSeconds >= 0.0f ? settleSeconds : s.timeMs * 0.001f + (s.type == 0 ? 2.5f : 0.3f);
    renderSilence (*engine, samplesFor (settle));
    return engine;
}

inline float peakIn (const std::vector<float>& x, int from, int to)
{
    float p = 0.0f;
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
        p = std::max (p, std::abs (x[(size_t) i]));
    return p;
}

inline int argPeak (const std::vector<float>& x, int from, int to)
{
    int at = from;
    for (int i = from; i < std::min (to, (int) x.size()); ++i)
        if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) at]))
            at = i;
    return at;
}

inline bool allFinite (const Stereo& s)
{
    for (int i = 0; i < s.size(); ++i)
        if (! std::isfinite (s.left[(size_t) i]) || ! std::isfinite (s.right[(size_t) i]))
            return false;
    return true;
}

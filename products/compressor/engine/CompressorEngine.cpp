#include "products/compressor/engine/CompressorEngine.h"

#include "products/compressor/engine/SoftClipShape.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace nembra::compressor
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;
    constexpr float dbToLog2 = 0.1660964f; // log2 (10) / 20
    constexpr float log2ToDb = 6.0206f;    // 20 log10 (2)

    using nembra::dsp::isFinite;

#if NEMBRA_SHAPE_SSE2
    // Two adjacent floats into the low lanes, the upper two zero. Through memcpy: the floats are
    // aligned for a float only, and reading them through a double pointer would be undefined.
    __m128 loadTwo (const float* p) noexcept
    {
        double bits;
        std::memcpy (&bits, p, sizeof bits);
        return _mm_castpd_ps (_mm_set_sd (bits));
    }
#endif

} // namespace

CompressorEngine::CompressorEngine()
{
    peakWindowRate = 44100.0f;
    peakWindow.prepare (44100.0f, 0.01f);
    prepare (44100.0);

    attackMs.exchange (1.2f);
    releaseMs.exchange (120.0f);
    thresholdDb.exchange (-30.0f);
    ratioAmount.exchange (0.5f);
    chokeDb.exchange (11.46f);
    outDb.exchange (0.0f);
    mix.exchange (0.01f);
    bypassed.exchange (false);
}

void CompressorEngine::prepare (double newSampleRate)
{
    const float fs = static_cast<float> (newSampleRate);

    peakWindowRate = fs;
    peakWindow.prepare (fs, 0.01f);
    peakWindow.setDelay (peakWindow.sampleRate * 0.001f);
    heldPeak = 0.0f;

    sampleRate = fs;

    for (DelayLine* line : { &lookAheadL, &lookAheadR })
    {
        line->prepare (fs, 0.001f);
        line->setDelay (line->sampleRate * 0.001f);
    }

    makeUpSmoother.prepare (fs, 100.0f);
    thresholdSmoother.prepare (fs, 100.0f);
    ratioSmoother.prepare (fs, 100.0f);

    // The whole-sample delay the lines really apply (floor of fs / 1000), not fs / 1000 rounded.
    latencySamples.exchange (lookAheadL.delayInt);
}

void CompressorEngine::process (float* const* channels, int32_t numChannels, int32_t numSamples) noexcept
{
    const bool bypassedNow = bypassed.load();
    if (wasBypassed && ! bypassedNow)
    {
        // Switched on: the detector and the envelope start from nothing and re-attack.
        peakWindow.clear();
        heldPeak = 0.0f;
        envelopeDb = 0.0f;
    }
    wasBypassed = bypassedNow;

    if (bypassedNow)
    {
        processBypassed (channels, numChannels, numSamples);
        return;
    }

    if (numChannels <= 0 || numSamples <= 0)
        return;

    const float threshold = thresholdDb.load (relaxed);
    const float makeUpTarget = std::max (-6.0f - threshold, 0.0f) * ratioAmount.load (relaxed) + outDb.load (relaxed);
    attackCoefficient = std::min (1.0f / (std::max (attackMs.load (relaxed) * 0.001f, 0.0001f) * sampleRate), 1.0f);
    releaseCoefficient = std::min (1.0f / (std::max (releaseMs.load (relaxed) * 0.001f, 0.0001f) * sampleRate), 1.0f);
    blockMakeUpTarget = makeUpTarget;

    if (numChannels >= 2)
        processSamples<true> (channels[0], channels[1], numSamples);
    else
        processSamples<false> (channels[0], channels[0], numSamples);
}

template <bool stereo>
void CompressorEngine::processSamples (float* left, float* right, int32_t numSamples) noexcept
{
    PeakMeters meters;
    bool nonFinite = false;
    float gr = 0.0f;
    for (int32_t i = 0; i < numSamples; i += chunkSize)
    {
        const int32_t n = std::min (chunkSize, numSamples - i);
        nonFinite = detectChunk<stereo> (left + i, right + i, n, meters, gr) || nonFinite;
        shapeChunk<stereo> (left + i, right + i, n, meters);
    }

    raisePeaks (meters.inputL, meters.inputR, meters.outputL, meters.outputR);

    if (nonFinite || ! isFinite (envelopeDb) || ! isFinite (heldPeak) || ! isFinite (makeUpSmoother.value)
        || ! isFinite (thresholdSmoother.value) || ! isFinite (ratioSmoother.value))
    {
        clearAfterNonFinite();
        gr = 0.0f;
    }

    gainReductionDb.exchange (gr);
}

// The sequential part of each sample: meters, detector window, knee, envelope, the ceiling and
// the gain, and the look-ahead lines. Returns whether a non-finite input came in.
template <bool stereo>
bool CompressorEngine::detectChunk (const float* left, const float* right, int32_t n, PeakMeters& meters, float& gr) noexcept
{
    const int32_t windowLength = peakWindow.delayInt;
    const int32_t windowMask = peakWindow.mask;
    const float* window = peakWindow.buffer.get();
    bool inputNonFinite = false;

    for (int32_t i = 0; i < n; ++i)
    {
        const float ts = thresholdSmoother.step (thresholdDb.load (relaxed));

        const float inL = left[i];
        const float inR = stereo ? right[i] : inL;

        const float absL = std::fabs (inL), absR = std::fabs (inR);
        meters.inputL = absL > meters.inputL ? absL : meters.inputL;
        meters.inputR = absR > meters.inputR ? absR : meters.inputR;
        inputNonFinite |= ! (absL <= std::numeric_limits<float>::max() && absR <= std::numeric_limits<float>::max());

        // Running maximum of the last L detector values; the window is scanned again only
        // when the value holding the maximum leaves it.
        const float t = std::max (absL, absR);
        const float leaving = peakWindow.tickWhole (t);
        if (t >= heldPeak)
        {
            heldPeak = t;
        }
        else if (leaving == heldPeak)
        {
            const int32_t newest = peakWindow.writeIndex - 1;
            float peak = 0.0f;
            for (int32_t k = 0; k < windowLength; ++k)
                peak = std::max (peak, window[(newest - k) & windowMask]);
            heldPeak = peak;
        }

        // Soft knee, 12 dB wide; the order of operations is fixed.
        const float over = log2ToDb * peakLog2 (heldPeak) - ts + kneeHalfWidthDb;
        const float k = std::max (over, 0.0f) * kneeScale;
        const float q = std::min (k, 2.0f) * 0.25f;
        const float y = (k - (q - q * q) * 4.0f) * kneeHalfWidthDb;

        const float d = y - envelopeDb;
        envelopeDb = (d > 0.0f ? attackCoefficient : releaseCoefficient) * d + dsp::kDenormalGuard + envelopeDb;

        ceilings[i] = (envelopeDb + ts + chokeDb.load (relaxed)) * dbToLog2;

        const float r = ratioSmoother.step (-ratioAmount.load (relaxed));
        gr = envelopeDb * r;

        const float makeUp = makeUpSmoother.step (blockMakeUpTarget);
        gains[i] = (makeUp + gr) * dbToLog2;

        delayedL[i] = lookAheadL.tickWhole (inL);
        delayedR[i] = lookAheadR.tickWhole (inR);
        mixes[i] = mix.load (relaxed);
    }

    exponentiateGains (n);
    return inputNonFinite;
}

// The two exp2 of each sample, out of the sequential loop: the envelope moves every sample, so
// no result can be kept, but the exponents are all known once the chunk is detected.
void CompressorEngine::exponentiateGains (int32_t n) noexcept
{
#if NEMBRA_SHAPE_SSE2
    // Whole groups of four over the arrays (a short chunk's spare slots are zeroed, worked and
    // never read). Exponents out of the kernel's range, or NaN, take the library.
    const int32_t padded = (n + 3) & ~3;
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 range = _mm_set1_ps (shape::exp2QuadRange);
    for (float* values : { ceilings, gains })
    {
        std::fill (values + n, values + padded, 0.0f);
        for (int32_t i = 0; i < padded; i += 4)
        {
            const __m128 x = _mm_load_ps (values + i);
            const int inRange = _mm_movemask_ps (_mm_cmple_ps (_mm_and_ps (x, absMask), range));
            _mm_store_ps (values + i, shape::exp2Quad (x));
            if (inRange != 0xF)
            {
                float exponents[4];
                _mm_storeu_ps (exponents, x);
                for (int32_t k = 0; k < 4; ++k)
                    if ((inRange & (1 << k)) == 0)
                        values[i + k] = std::exp2 (exponents[k]);
            }
        }
    }
#else
    for (int32_t i = 0; i < n; ++i)
    {
        ceilings[i] = std::exp2 (ceilings[i]);
        gains[i] = std::exp2 (gains[i]);
    }
#endif
}

// Clipper, gain and mix; each sample on its own, so the shape runs four values at a time:
// two stereo samples, or four mono ones.
template <bool stereo>
void CompressorEngine::shapeChunk (float* left, float* right, int32_t n, PeakMeters& meters) noexcept
{
#if NEMBRA_SHAPE_SSE2
    // Three passes, each lane by lane in the order of the scalar form: the shape inputs u = N / H
    // (stereo pairs the channels, mono takes neighbouring samples), the shape eight values at a
    // time (two independent runs keep the divider busy), then gains, mix and meters.
    alignas (16) float shaped[2 * chunkSize + 8];
    const int32_t values = stereo ? 2 * n : n;
    int32_t v = 0;
    if constexpr (stereo)
    {
        for (int32_t i = 0; i + 2 <= n; i += 2, v += 4)
        {
            const __m128 l = loadTwo (delayedL + i);
            const __m128 r = loadTwo (delayedR + i);
            const __m128 c = loadTwo (ceilings + i);
            _mm_store_ps (shaped + v, _mm_div_ps (_mm_unpacklo_ps (l, r), _mm_unpacklo_ps (c, c)));
        }
        if (v < values)
        {
            shaped[v] = delayedL[n - 1] / ceilings[n - 1];
            shaped[v + 1] = delayedR[n - 1] / ceilings[n - 1];
        }
    }
    else
    {
        for (; v + 4 <= values; v += 4)
            _mm_store_ps (shaped + v, _mm_div_ps (_mm_loadu_ps (delayedL + v), _mm_loadu_ps (ceilings + v)));
        for (int32_t i = v; i < values; ++i)
            shaped[i] = delayedL[i] / ceilings[i];
    }
    const int32_t padded = (values + 7) & ~7;
    std::fill (shaped + values, shaped + padded, 0.0f);

    for (v = 0; v < padded; v += 8)
    {
        const __m128 a = _mm_load_ps (shaped + v), b = _mm_load_ps (shaped + v + 4);
        // Silence stays silence of its own sign, as through the shape; skipping it keeps tails cheap.
        const __m128 zero = _mm_setzero_ps();
        if ((_mm_movemask_ps (_mm_cmpeq_ps (a, zero)) & _mm_movemask_ps (_mm_cmpeq_ps (b, zero))) == 0xF)
            continue;
        _mm_store_ps (shaped + v, shape::softClipQuad (a));
        _mm_store_ps (shaped + v + 4, shape::softClipQuad (b));
    }

    auto mixed = [] (__m128 y, __m128 delayed, __m128 ceiling, __m128 gain, __m128 m) noexcept
    {
        const __m128 w = _mm_mul_ps (_mm_mul_ps (y, ceiling), gain);
        return _mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_set1_ps (1.0f), m), delayed), _mm_mul_ps (m, w));
    };

    // Meters: a lane keeps its value unless the new one is larger (a NaN never wins), as the
    // scalar comparison does; the lanes meet at the end. Unused lanes of a short last group
    // come out as 0.
    __m128 peaks = stereo ? _mm_set_ps (meters.outputR, meters.outputL, meters.outputR, meters.outputL) : _mm_set1_ps (meters.outputL);
    const __m128 absMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    float out[4];

    if constexpr (stereo)
    {
        int32_t i = 0;
        for (; i + 2 <= n; i += 2)
        {
            const __m128 l = loadTwo (delayedL + i);
            const __m128 r = loadTwo (delayedR + i);
            const __m128 c = loadTwo (ceilings + i);
            const __m128 g = loadTwo (gains + i);
            const __m128 m = loadTwo (mixes + i);
            const __m128 o = mixed (_mm_load_ps (shaped + 2 * i), _mm_unpacklo_ps (l, r), _mm_unpacklo_ps (c, c), _mm_unpacklo_ps (g, g),
                                    _mm_unpacklo_ps (m, m));
            peaks = _mm_max_ps (_mm_and_ps (o, absMask), peaks);
            _mm_storeu_ps (out, o);
            left[i] = out[0];
            right[i] = out[1];
            left[i + 1] = out[2];
            right[i + 1] = out[3];
        }
        if (i < n)
        {
            const __m128 o = mixed (_mm_load_ps (shaped + 2 * i), _mm_set_ps (0.0f, 0.0f, delayedR[i], delayedL[i]),
                                    _mm_set_ps (1.0f, 1.0f, ceilings[i], ceilings[i]), _mm_set_ps (0.0f, 0.0f, gains[i], gains[i]),
                                    _mm_set_ps (0.0f, 0.0f, mixes[i], mixes[i]));
            peaks = _mm_max_ps (_mm_and_ps (o, absMask), peaks);
            _mm_storeu_ps (out, o);
            left[i] = out[0];
            right[i] = out[1];
        }
    }
    else
    {
        for (int32_t i = 0; i < n; i += 4)
        {
            const int32_t count = std::min<int32_t> (4, n - i);
            __m128 o;
            if (count == 4)
                o = mixed (_mm_load_ps (shaped + i), _mm_loadu_ps (delayedL + i), _mm_loadu_ps (ceilings + i), _mm_loadu_ps (gains + i),
                           _mm_loadu_ps (mixes + i));
            else
            {
                float d[4] = { 0.0f, 0.0f, 0.0f, 0.0f }, c[4] = { 1.0f, 1.0f, 1.0f, 1.0f }, g[4] = {}, m[4] = {};
                std::copy (delayedL + i, delayedL + i + count, d);
                std::copy (ceilings + i, ceilings + i + count, c);
                std::copy (gains + i, gains + i + count, g);
                std::copy (mixes + i, mixes + i + count, m);
                o = mixed (_mm_load_ps (shaped + i), _mm_loadu_ps (d), _mm_loadu_ps (c), _mm_loadu_ps (g), _mm_loadu_ps (m));
            }
            // The meter takes |outL|; both lines hold the same samples, so the right result
            // equals the left one.
            peaks = _mm_max_ps (_mm_and_ps (o, absMask), peaks);
            _mm_storeu_ps (out, _mm_mul_ps (_mm_add_ps (o, o), _mm_set1_ps (0.5f)));
            for (int32_t k = 0; k < count; ++k)
                left[i + k] = out[k];
        }
    }

    float lanes[4];
    _mm_storeu_ps (lanes, peaks);
    for (int32_t k = 0; k < 4; ++k)
    {
        float& meter = (stereo && k % 2 == 1) ? meters.outputR : meters.outputL;
        meter = lanes[k] > meter ? lanes[k] : meter;
    }
    if constexpr (! stereo)
        meters.outputR = meters.outputL;
#else
    // Shape input u = N / H per value; stereo pairs the channels, mono neighbouring samples.
    float shaped[2 * chunkSize + 1];
    int32_t values = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        shaped[values++] = delayedL[i] / ceilings[i];
        if constexpr (stereo)
            shaped[values++] = delayedR[i] / ceilings[i];
    }
    shaped[values] = 0.0f; // partner of an odd last value

    for (int32_t v = 0; v < values; v += 2)
    {
        // Silence stays silence of its own sign, as through the shape; skipping it keeps tails cheap.
        if (shaped[v] == 0.0f && shaped[v + 1] == 0.0f)
            continue;
        shape::softClipPair (shaped[v], shaped[v + 1], shaped[v], shaped[v + 1]);
    }

    for (int32_t i = 0; i < n; ++i)
    {
        const float ceiling = ceilings[i], gain = gains[i], m = mixes[i];
        const float nL = delayedL[i];
        const float wetL = shaped[stereo ? 2 * i : i] * ceiling * gain;
        const float outL = (1.0f - m) * nL + m * wetL;

        if constexpr (stereo)
        {
            const float nR = delayedR[i];
            const float wetR = shaped[2 * i + 1] * ceiling * gain;
            const float outR = (1.0f - m) * nR + m * wetR;
            left[i] = outL;
            right[i] = outR;
            const float aL = std::fabs (outL), aR = std::fabs (outR);
            meters.outputL = aL > meters.outputL ? aL : meters.outputL;
            meters.outputR = aR > meters.outputR ? aR : meters.outputR;
        }
        else
        {
            // Both lines hold the same samples, so the right result equals the left one.
            left[i] = (outL + outL) * 0.5f;
            const float aL = std::fabs (outL);
            meters.outputL = aL > meters.outputL ? aL : meters.outputL;
            meters.outputR = meters.outputL;
        }
    }
#endif
    wetGain = mixes[n - 1];
    dryGain = 1.0f - wetGain;
}

void CompressorEngine::processBypassed (float* const* channels, int32_t numChannels, int32_t numSamples) noexcept
{
    gainReductionDb.exchange (0.0f);

    DelayLine* lines[] = { &lookAheadL, &lookAheadR };
    if (dsp::delayOnly (channels, lines, std::min (numChannels, 2), numSamples))
        clearAfterNonFinite();
}

// A NaN or infinity reached the detector or the lines: start the signal state afresh so the
// next block is finite instead of the envelope staying poisoned for good.
void CompressorEngine::clearAfterNonFinite() noexcept
{
    peakWindow.clear();
    heldPeak = 0.0f;
    envelopeDb = 0.0f;
    lookAheadL.clear();
    lookAheadR.clear();
    for (OnePoleSmoother* s : { &makeUpSmoother, &thresholdSmoother, &ratioSmoother })
        if (! isFinite (s->value))
            s->value = 0.0f;
}

} // namespace nembra::compressor

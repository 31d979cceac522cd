#include "products/crusher/engine/CrusherEngine.h"

#include "products/crusher/engine/CrusherNoise.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nembra::crusher
{

namespace
{
    constexpr auto relaxed = std::memory_order_relaxed;

    using nembra::dsp::isFinite;
} // namespace

CrusherEngine::CrusherEngine()
    : table (firTable())
{
    // Members start as built for 44100 Hz (dry lines of 1 s, smoothers at 50 Hz); prepare sets them up.
    prepare (44100.0);

    params.bias.exchange (0.0f);
    params.bits.exchange (4.0f);
    params.dither.exchange (0.0f);
    params.inputFilter.exchange (0.0f);
    params.rate.exchange (8000.0f);
    params.outputFilter.exchange (0.0f);
    params.mix.exchange (0.005f);
    params.bypassed.exchange (false);
    latencySamples = dryDelaySamples;
}

void CrusherEngine::prepare (double sampleRate)
{
    const float fs = static_cast<float> (sampleRate);

    for (int32_t c = 0; c < numChannels; ++c)
    {
        rateReducer[c].prepare (fs);
        inputFilter[c].prepare (fs);
        outputFilter[c].prepare (fs);

        dryLine[c].prepare (fs, 0.1f);
        dryLine[c].delayInt = dryDelaySamples;
        dryLine[c].delayFrac = 0.0f;

        mixSmoother[c].prepare (fs, 25.0f);
        inputCutoffSmoother[c].prepare (fs, 5.0f);
        outputCutoffSmoother[c].prepare (fs, 5.0f);
        lateWet[c] = 0.0f;
    }
    wetLateSamples = fs < 2.0f * highestRate ? 1 : 0;

    latencySamples = dryDelaySamples;
}

void CrusherEngine::setMuLaw (bool on) noexcept
{
    for (std::atomic<bool>& flag : muLawFlags)
        flag.exchange (on);
}

void CrusherEngine::reset() noexcept
{
    for (int32_t c = 0; c < numChannels; ++c)
    {
        rateReducer[c].clear();
        inputFilter[c].clearHistory();
        outputFilter[c].clearHistory();
        lateWet[c] = 0.0f;
    }
}

void CrusherEngine::process (float* const* channels, int32_t numBufferChannels, int32_t numSamples) noexcept
{
    const bool bypassedNow = params.bypassed.load();
    if (wasBypassed && ! bypassedNow)
        reset();
    wasBypassed = bypassedNow;

    if (bypassedNow)
    {
        processBypassed (channels, numBufferChannels, numSamples);
        return;
    }

    const int32_t used = std::min (numBufferChannels, numChannels);
    if (used <= 0 || numSamples <= 0)
        return;

    const float rateBlock = params.rate.load (relaxed);
    const float bias = params.bias.load (relaxed);
    const float bits = params.bits.load (relaxed);
    const float dither = params.dither.load (relaxed);

    // Channel after channel, each walking its own run of the shared noise sequence.
    uint32_t noiseState = noise::reserve (static_cast<uint32_t> (used) * static_cast<uint32_t> (numSamples));
    ChannelResult results[numChannels] {};
    bool nonFinite = false;

    for (int32_t c = 0; c < used; ++c)
    {
        quantizer[c].refresh (bias, bits, dither);
        quantizer[c].muLaw = muLawFlags[c].load (relaxed);
        expanderCache.follow (quantizer[c]);
        rateReducer[c].setRate (rateBlock);

        results[c] = quantizer[c].muLaw
                       ? processChannel<true> (c, channels[c], numSamples, noiseState)
                       : processChannel<false> (c, channels[c], numSamples, noiseState);
        noiseState = results[c].noiseState;
        nonFinite = nonFinite || results[c].nonFinite;
    }

    const ChannelResult& right = results[used - 1];
    raisePeaks (results[0].inputPeak, right.inputPeak, results[0].outputPeak, right.outputPeak);

    if (nonFinite)
        clearAfterNonFinite();
}

template <bool companding>
CrusherEngine::ChannelResult CrusherEngine::processChannel (int32_t c, float* data, int32_t numSamples,
                                                            uint32_t noiseState) noexcept
{
    ChannelResult result { noiseState, 0.0f, 0.0f, false };
    for (int32_t i = 0; i < numSamples; i += chunkSize)
        processChunk<companding> (c, data + i, std::min (chunkSize, numSamples - i), result.noiseState, result);

    const RateReducer& reducer = rateReducer[c];
    result.nonFinite = result.nonFinite
                    || ! (isFinite (reducer.held) && isFinite (reducer.previousHeld) && isFinite (mixSmoother[c].value)
                          && isFinite (inputCutoffSmoother[c].value) && isFinite (outputCutoffSmoother[c].value));
    return result;
}

// The per-sample steps run as passes over a chunk; every sample sees the same arithmetic
// in the same order as one sample after another, since no pass feeds back into an earlier one.
template <bool companding>
void CrusherEngine::processChunk (int32_t c, float* data, int32_t n, uint32_t& noiseState, ChannelResult& result) noexcept
{
    // Working copies: the loops below store to sample arrays, and state read through
    // references would be reloaded after every such store.
    const Quantizer q = quantizer[c];
    FirLowpass& antiAlias = inputFilter[c];
    FirLowpass& reconstruction = outputFilter[c];
    DelayLine& dry = dryLine[c];
    OnePoleSmoother mixGlide = mixSmoother[c];
    OnePoleSmoother inputGlide = inputCutoffSmoother[c];
    OnePoleSmoother outputGlide = outputCutoffSmoother[c];
    ShiftCache inShift = inputShift, outShift = outputShift;

    // The compressor's logarithm on its own: a library call inside the loop below would
    // force all of that loop's running values out of registers around it.
    if constexpr (companding)
        for (int32_t i = 0; i < n; ++i)
            compressed[i] = q.compress<true> (data[i]);

    // Meter, noise, quantiser, and the controls with their glides.
    const bool unbranched = q.limitsOften();
    float* quantised = antiAlias.chunkInput();
    float inputPeak = result.inputPeak;
    bool inputNonFinite = false;
    uint32_t state = noiseState;
    for (int32_t i = 0; i < n; ++i)
    {
        const float x = data[i];
        const float a = std::fabs (x);
        inputPeak = a > inputPeak ? a : inputPeak;
        inputNonFinite |= ! (a <= std::numeric_limits<float>::max());

        state = noise::next (state);
        const float y = companding ? compressed[i] : x;
        const float dither = noise::value (state) * q.noiseScale;
        const float ceiling = unbranched ? q.gridCeilingUnbranched (y, dither) : q.gridCeiling (y, dither);
        if constexpr (companding)
            quantised[i] = expanderCache.lookUp (q, ceiling);
        else
            quantised[i] = q.fromGrid<false> (ceiling);

        const float rate = params.rate.load (relaxed);
        const float inputTarget = rate * inShift.get (params.inputFilter.load (relaxed)) * 0.5f;
        inputRows[i] = antiAlias.rowFromCutoff (inputGlide.step (inputTarget));
        const float outputTarget = rate * outShift.get (params.outputFilter.load (relaxed)) * 0.5f;
        outputRows[i] = reconstruction.rowFromCutoff (outputGlide.step (outputTarget));

        mixes[i] = mixGlide.step (params.mix.load (relaxed));
    }
    mixSmoother[c] = mixGlide;
    inputCutoffSmoother[c] = inputGlide;
    outputCutoffSmoother[c] = outputGlide;
    inputShift = inShift;
    outputShift = outShift;
    noiseState = state;
    result.inputPeak = inputPeak;
    result.nonFinite = result.nonFinite || inputNonFinite;

    // Anti-alias filter, then the sample-and-hold straight into the reconstruction filter's input.
    float* held = reconstruction.chunkInput();
    antiAlias.filterChunk (inputRows, held, n, table);
    rateReducer[c].processChunk (held, n);

    // Where the wet path plays one sample late, the chunk's last wet sample waits for the next.
    wet[0] = lateWet[c];
    reconstruction.filterChunk (outputRows, wet + wetLateSamples, n, table);
    lateWet[c] = wet[n];

    float outputPeak = result.outputPeak;
    for (int32_t i = 0; i < n; ++i)
    {
        const float w = std::min (std::max (wet[i], -1.0f), 1.0f);
        const float d = dry.tickWhole (data[i]);
        const float m = mixes[i];
        const float out = w * m + (1.0f - m) * d;
        const float b = std::fabs (out);
        outputPeak = b > outputPeak ? b : outputPeak;
        data[i] = out;
    }
    result.outputPeak = outputPeak;
}

void CrusherEngine::processBypassed (float* const* channels, int32_t numBufferChannels, int32_t numSamples) noexcept
{
    DelayLine* lines[] = { &dryLine[0], &dryLine[1] };
    if (nembra::dsp::delayOnly (channels, lines, std::min (numBufferChannels, numChannels), numSamples))
        clearAfterNonFinite();
}

// A NaN or infinity has entered the lines: drop everything that holds signal, so the
// next block starts clean instead of replaying it for up to a hold period.
void CrusherEngine::clearAfterNonFinite() noexcept
{
    reset();
    for (int32_t c = 0; c < numChannels; ++c)
    {
        dryLine[c].clear();
        for (OnePoleSmoother* s : { &mixSmoother[c], &inputCutoffSmoother[c], &outputCutoffSmoother[c] })
            if (! isFinite (s->value))
                s->value = 0.0f;
    }
}

} // namespace nembra::crusher

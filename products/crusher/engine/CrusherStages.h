#pragma once
// The three per-channel stages of the crusher: word-length reduction, sample-and-hold
// rate reduction and the table-driven FIR low-pass. Plain value types; the engine owns
// one of each per channel and runs them one sample at a time.

#include "framework/dsp/DspMath.h"
#include "products/crusher/engine/FirTable.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
#endif

namespace nembra::crusher
{

// Quantiser with shiftable threshold, optional dither and optional mu-law companding.
struct Quantizer
{
    float bias = 0.125f;
    float dither = 0.0f;
    float halfLevels = 0.5f;
    float invLevels = 1.0f;
    float stepSize = 2.0f;
    float outputGain = 0.25f;
    float biasOffset = 0.125f;
    float ditherAmount = 0.0f;
    bool muLaw = false; // taken from the engine's ULaw flag once per block
    float levels = 1.0f;
    float noiseScale = 1.0f;
    float companderScale = 1.0f; // log2 (1 + L), the compressor's divisor

    Quantizer() noexcept { setBits (1.0f); }

    void setBits (float bits) noexcept
    {
        bits = std::max (bits, 1.0f);
        const int32_t whole = static_cast<int32_t> (bits);
        const float f = bits - static_cast<float> (whole);
        // 2^f by a fourth-order series; exact for whole bits. The 1 is added in double on purpose.
        const float series = (((f * 0.0096181286f + 0.055504106f) * f + 0.24022649f) * f + 0.6931472f) * f;
        const float p = static_cast<float> (static_cast<double> (series) + 1.0);
        levels = p * std::ldexp (1.0f, whole) - 1.0f;
        invLevels = 1.0f / levels;
        halfLevels = levels * 0.5f;
        stepSize = 2.0f * invLevels;
        biasOffset = invLevels * bias;
        outputGain = 1.0f - 0.75f * invLevels;
        ditherAmount = biasOffset * dither;
        companderScale = std::log2 (1.0f + levels);
    }

    // Takes the block's control values (bias floored so silence stays above the grid line at 0).
    void refresh (float biasControl, float bitsControl, float ditherControl) noexcept
    {
        bias = std::max (biasControl, 1.0e-12f);
        setBits (bitsControl);
        dither = ditherControl;
        biasOffset = bias * invLevels;
        ditherAmount = dither * biasOffset;
    }

    // The steps of one sample: compress, find the grid line below, expand and scale.
    // x: input sample, n: noise value in -1..1. Evaluation order is fixed.
    template <bool companding>
    float process (float x, float n) const noexcept
    {
        return fromGrid<companding> (gridCeiling (compress<companding> (x), n));
    }

    template <bool companding>
    float compress (float x) const noexcept
    {
        if constexpr (companding)
        {
            const float sign = x < 0.0f ? -1.0f : 1.0f;
            return sign * std::log2 (1.0f + levels * std::fabs (x)) / companderScale;
        }
        return x;
    }

    // ceil (v * L / 2) for the limited quantiser input v; the output grid value depends on
    // the sample through this whole number alone.
    float gridCeiling (float y, float n) const noexcept
    {
        const float v = std::min (std::max (y + biasOffset + n * ditherAmount, -1.0f), 1.0f);
        return std::ceil (v * halfLevels);
    }

    // gridCeiling without a branch in the limit, for a block whose bias and dither reach far
    // enough that the limit applies to a random share of the samples (a branch on it would be
    // mispredicted again and again); where the limit rarely applies, the branch costs less.
    float gridCeilingUnbranched (float y, float n) const noexcept
    {
        const float u = y + biasOffset + n * ditherAmount;
#if defined(__SSE2__) || defined(_M_X64)
        // max_ss (a, b) is a > b ? a : b and min_ss (a, b) is a < b ? a : b: the choices of
        // std::max (u, -1) and std::min (., 1), NaN included.
        const float v = _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (1.0f), _mm_max_ss (_mm_set_ss (-1.0f), _mm_set_ss (u))));
#else
        const float v = std::min (std::max (u, -1.0f), 1.0f);
#endif
        return std::ceil (v * halfLevels);
    }

    // Whether a block is better off with gridCeilingUnbranched: the offset and the dither can move
    // the quantiser input by a good share of the range.
    bool limitsOften() const noexcept { return std::fabs (biasOffset) + std::fabs (ditherAmount) > 0.125f; }

    template <bool companding>
    float fromGrid (float ceiling) const noexcept
    {
        float q = (ceiling - 1.0f) * stepSize; // the grid value strictly below v
        if constexpr (companding)
        {
            const float w = q + invLevels;
            const float sign = w < 0.0f ? -1.0f : 1.0f;
            q = sign * (std::pow (1.0f + levels, std::fabs (w)) - 1.0f) / levels - invLevels;
        }
        return q * outputGain;
    }
};

// The companded output of each grid line, worked out the first time the line is hit and
// kept until the word length changes: the expander's power is then paid once per line, not
// once per sample. Holds every line up to 16 bits; others are worked out each time.
class ExpanderCache
{
public:
    static constexpr int32_t maxCeiling = 32768;

    ExpanderCache() : values (new float[2 * maxCeiling + 1]) { invalidate(); }

    // Once per block and channel, after the quantiser took its word length.
    void follow (const Quantizer& q) noexcept
    {
        if (! (q.levels == levels))
        {
            levels = q.levels;
            invalidate();
        }
    }

    float lookUp (const Quantizer& q, float ceiling) noexcept
    {
        if (! (ceiling >= -static_cast<float> (maxCeiling) && ceiling <= static_cast<float> (maxCeiling)))
            return q.fromGrid<true> (ceiling);
        float& slot = values[static_cast<int32_t> (ceiling) + maxCeiling];
        if (slot != slot) // not worked out yet
            slot = q.fromGrid<true> (ceiling);
        return slot;
    }

private:
    void invalidate() noexcept
    {
        for (int32_t i = 0; i <= 2 * maxCeiling; ++i)
            values[i] = std::numeric_limits<float>::quiet_NaN();
    }

    std::unique_ptr<float[]> values;
    float levels = 0.0f;
};

// Sample-and-hold whose pick-up is Hermite-interpolated at the sub-sample instant it falls
// on, and whose output step is blended by the share of the sample after that instant.
struct RateReducer
{
    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    float step = 10000.0f / 44100.0f;
    float invStep = 4.41f;
    float phase = 0.0f;
    float frac = 0.0f;
    float history[4] {}; // newest first
    float held = 0.0f;
    float previousHeld = 0.0f;

    void prepare (float fs) noexcept
    {
        sampleRate = fs;
        invSampleRate = 1.0f / fs;
        step = std::min (std::max (10000.0f / fs, 1.0f / fs), 1.0f);
        invStep = 1.0f / step;
        clear();
    }

    // frac is kept: it only weights the blend in the sample of a pick-up, where it is rewritten.
    void clear() noexcept
    {
        phase = 0.0f;
        history[0] = history[1] = history[2] = history[3] = 0.0f;
        held = previousHeld = 0.0f;
    }

    // Once per block: the hold step from the reduced rate, limited to 1/fs..1.
    void setRate (float rate) noexcept
    {
        step = std::min (std::max (invSampleRate * rate, invSampleRate), 1.0f);
        invStep = 1.0f / step;
    }

    // In place over a chunk, the state held in registers meanwhile.
    void processChunk (float* io, int32_t n) noexcept
    {
        RateReducer r = *this;
        for (int32_t i = 0; i < n; ++i)
            io[i] = r.process (io[i]);
        *this = r;
    }

    float process (float u) noexcept
    {
        history[3] = history[2];
        history[2] = history[1];
        history[1] = history[0];
        history[0] = u;
        previousHeld = held;
        phase = phase + step;

        if (phase > 1.0f)
        {
            phase = phase - 1.0f;
            frac = phase * invStep;
            held = dsp::hermite (history[0], history[1], history[2], history[3], frac);
        }

        return (1.0f - frac) * previousHeld + frac * held;
    }
};

// 63-tap low-pass whose coefficients come from the shared table row picked by the cutoff,
// afresh every sample. The engine runs it a chunk at a time: it writes the chunk's inputs
// behind the history, then filters them with one row per sample. Each output then reads
// inputs stored well before (no vector load waits on a store still in flight).
struct FirLowpass
{
    static constexpr int32_t historySize = FirTable::numTaps;
    static constexpr int32_t maxChunk = 128;

    float rowScale = 2048.0f / 44100.0f;
    int32_t row = 46;
    // line[0 .. 62]: the last 63 inputs, oldest first; a chunk's inputs follow while it runs.
    alignas (64) float line[historySize + maxChunk] {};

    void prepare (float fs) noexcept
    {
        rowScale = 2048.0f / fs;
        row = rowFromCutoff (1000.0f);
        clearHistory();
    }

    void clearHistory() noexcept
    {
        for (float& s : line)
            s = 0.0f;
    }

    int32_t rowFromCutoff (float cutoffHz) const noexcept
    {
        float r = cutoffHz * rowScale;
        if (! (r > 0.0f)) // also catches NaN
            r = 0.0f;
        if (r > static_cast<float> (FirTable::numRows - 1))
            r = static_cast<float> (FirTable::numRows - 1);
        return static_cast<int32_t> (r);
    }

    // The input j samples ago (j = 1..63) between chunks.
    float previous (int32_t j) const noexcept { return line[historySize - j]; }

    // Where the caller writes the next chunk's inputs (up to maxChunk).
    float* chunkInput() noexcept { return line + historySize; }

    // Filters the n inputs written at chunkInput(), sample i with row rows[i].
    void filterChunk (const int32_t* rows, float* out, int32_t n, const FirTable& table) noexcept
    {
        int32_t i = 0;
        // Four outputs on one row (a cutoff that stands still) share each load of the coefficients.
        for (; i + 4 <= n; i += 4)
        {
            if (rows[i] == rows[i + 1] && rows[i] == rows[i + 2] && rows[i] == rows[i + 3])
            {
                dotFour (table.row (rows[i]), line + i, out + i);
            }
            else
            {
                for (int32_t k = i; k < i + 4; ++k)
                    out[k] = dot (table.row (rows[k]), line + k);
            }
        }
        for (; i < n; ++i)
            out[i] = dot (table.row (rows[i]), line + i);
        row = rows[n - 1];
        for (int32_t j = 0; j < historySize; ++j)
            line[j] = line[j + n];
    }

    float process (float s, const FirTable& table) noexcept
    {
        chunkInput()[0] = s;
        float y = 0.0f;
        filterChunk (&row, &y, 1, table);
        return y;
    }

    // Reference form: tap j times the input j samples ago, summed in order j = 0..62.
    float processSequential (float s, const FirTable& table) noexcept
    {
        float sum = table.tap (row, 0) * s;
        for (int32_t j = 1; j < FirTable::numTaps; ++j)
            sum += table.tap (row, j) * previous (j);
        chunkInput()[0] = s;
        for (int32_t j = 0; j < historySize; ++j)
            line[j] = line[j + 1];
        return sum;
    }

    // Eight interleaved partial sums so the compiler can keep them in vector lanes; the
    // regrouping moves the result by a few units in the last place only (tested).
    static float dot (const float* c, const float* x) noexcept
    {
        constexpr int32_t lanes = 8;
        float partial[lanes] {};
        for (int32_t j = 0; j < FirTable::stride; j += lanes)
            for (int32_t k = 0; k < lanes; ++k)
                partial[k] += c[j + k] * x[j + k];
        return ((partial[0] + partial[4]) + (partial[2] + partial[6]))
             + ((partial[1] + partial[5]) + (partial[3] + partial[7]));
    }

    // dot (c, x + m) for m = 0..3, each with its own partial sums in the same order as dot.
    static void dotFour (const float* c, const float* x, float* out) noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        __m128 low[4], high[4];
        for (int32_t m = 0; m < 4; ++m)
            low[m] = high[m] = _mm_setzero_ps();
        for (int32_t j = 0; j < FirTable::stride; j += 8)
        {
            const __m128 c0 = _mm_load_ps (c + j), c1 = _mm_load_ps (c + j + 4);
            for (int32_t m = 0; m < 4; ++m)
            {
                low[m] = _mm_add_ps (low[m], _mm_mul_ps (c0, _mm_loadu_ps (x + m + j)));
                high[m] = _mm_add_ps (high[m], _mm_mul_ps (c1, _mm_loadu_ps (x + m + j + 4)));
            }
        }
        for (int32_t m = 0; m < 4; ++m)
        {
            alignas (16) float partial[8];
            _mm_store_ps (partial, low[m]);
            _mm_store_ps (partial + 4, high[m]);
            out[m] = ((partial[0] + partial[4]) + (partial[2] + partial[6]))
                   + ((partial[1] + partial[5]) + (partial[3] + partial[7]));
        }
#else
        for (int32_t m = 0; m < 4; ++m)
            out[m] = dot (c, x + m);
#endif
    }
};

} // namespace nembra::crusher

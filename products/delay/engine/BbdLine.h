#pragma once
// Bucket-brigade line: N buckets shifted by a clock of N / delay ticks per second, the audio resampled
// into the buckets at the clock ticks and back out at the audio rate (4-point Hermite both ways),
// between an 8th-order anti-alias low-pass and a reconstruction low-pass at 0.4204 * clock.
//   prepare (sampleRate, stages)   allocates the buckets (not real-time)
//   setDelay (seconds)             clock and both filters retuned; at least 0.005 s
//   setClock (seconds), tuneBanks ()  setDelay () in halves
//   setStages (stages)             use fewer buckets (at most those allocated); empties the chain
//   clear ()                       empties the chain; clock and filters stay
//   tick (x) -> float              silent until the chain has filled once
//   readBuckets (), writeBuckets (f)  tick () in halves, for running several lines side by side
//   takeWrite (), fillWrite (w, f)    writeBuckets () in halves, for running a line a run of samples at a time

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/dsp/ButterworthBank.h"
#include "framework/dsp/DspMath.h"

struct BbdLine
{
    static constexpr float kMinSeconds = 0.005f;
    static constexpr float kCutoffPerClock = 0.4204f;
    // A sample with more clock ticks than this leaves its buckets' values to be worked out as they
    // leave the chain: only the last four buckets leaving in a sample reach the output interpolation,
    // so most of the many buckets a fast clock fills are never used.
    static constexpr int32_t kWorkedTicks = 12;

    // The ticks of such a sample: tick j (1 .. ticks) fills bucket first + j - 1 (wrapping) with the
    // input at 1 + (start - j) * samplesPerClock samples ago.
    struct Write
    {
        nembra::dsp::HermiteCoefficients input;
        float start;
        float samplesPerClock;
        int32_t first;
    };

    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    int32_t allocStages = 0;
    int32_t activeStages = 0;
    int32_t bucketIndex = 0;
    bool empty = true;
    std::unique_ptr<float[]> buckets;
    // Per bucket: -1 when its value is in buckets, else the slot of the Write that filled it. The
    // writes go round a ring of writesSize slots: a bucket leaves the chain activeStages ticks after
    // it was filled, and each Write fills more than kWorkedTicks, so a slot is reused only after its
    // buckets have left.
    std::unique_ptr<int32_t[]> owners;
    std::unique_ptr<Write[]> writes;
    int32_t writesSize = 0;
    int32_t writeHead = 0;
    float clockHz = 0.0f;
    float clockPerSample = 0.0f;
    float samplesPerClock = 0.0f;
    float inHistory[4] = {};
    float outHistory[4] = {};
    float phase = 0.0f;
    ButterworthBank inputFilter;
    ButterworthBank outputFilter;
    // The delay and cutoff the clock and filters were last tuned for: the engine retunes every sample,
    // and a repeated value would only recompute the same coefficients. Negative when nothing is tuned.
    float tunedSeconds = -1.0f;
    float tunedCutoff = -1.0f;
    // This sample's clock ticks, from readBuckets to writeBuckets.
    float pendingStart = 0.0f;
    int32_t pendingTicks = 0;

    BbdLine() { prepare (44100.0f, 16384); }
    BbdLine (const BbdLine&) = delete;
    BbdLine& operator= (const BbdLine&) = delete;

    void prepare (float newSampleRate, int32_t stages)
    {
        allocStages = activeStages = stages;
        sampleRate = newSampleRate;
        invSampleRate = 1.0f / newSampleRate;
        buckets.reset();
        owners.reset();
        writes.reset();
        // Zeroed although `empty` already hides the contents until the chain is full.
        buckets.reset (new float[(size_t) allocStages]());
        owners.reset (new int32_t[(size_t) allocStages]);
        std::fill (owners.get(), owners.get() + allocStages, -1);
        writes.reset (new Write[(size_t) writesFor (allocStages)]());
        clearChain();
        setDelay (0.5f);
        inputFilter.prepare (newSampleRate);
        outputFilter.prepare (newSampleRate);
        tunedSeconds = tunedCutoff = -1.0f; // the banks are back at 1000 Hz
    }

    void setDelay (float seconds) noexcept
    {
        if (setClock (seconds))
            tuneBanks();
    }

    // setDelay in halves, for an engine that tunes the banks' coefficients itself while it runs a
    // block: setClock sets the clock and tunedCutoff and says whether the banks are due for a retune
    // (their coefficients are then tuneTwins (tunedCutoff) of them); tuneBanks does it.
    bool setClock (float seconds) noexcept
    {
        const float s = std::max (seconds, kMinSeconds);
        if (s == tunedSeconds)
            return false;
        tunedSeconds = s;
        clockHz = (float) activeStages / s;
        clockPerSample = clockHz * invSampleRate;
        samplesPerClock = 1.0f / clockPerSample;
        // Both banks share rate and shapes, so one tuning serves both; a cutoff held at Nyquist (short
        // delays) leaves every coefficient as it is.
        const float cutoff = std::min (clockHz * kCutoffPerClock, inputFilter.nyquist);
        if (cutoff != tunedCutoff)
        {
            tunedCutoff = cutoff;
            return true;
        }
        return false;
    }

    void tuneBanks() noexcept { ButterworthBank::tuneTwins (inputFilter, outputFilter, tunedCutoff); }

    void setStages (int32_t stages) noexcept
    {
        activeStages = (int32_t) std::min ((float) stages, (float) allocStages);
        clearChain();
        tunedSeconds = -1.0f; // the clock depends on the stage count (the banks keep their cutoff)
    }

    void clear() noexcept { clearChain(); }

    float tick (float x) noexcept
    {
        const float f = inputFilter.process (x);
        const float y = readBuckets();
        writeBuckets (f);
        return outputFilter.process (y);
    }

    // tick() in two halves, so that an engine can run the filters of both lines side by side.
    // The reads never meet this sample's writes (a sample has far fewer clock ticks than the chain
    // has buckets), so reading first gives exactly what the interleaved ticks give.
    //   readBuckets ()    this sample's clock ticks, read side: the buckets leaving the chain, and the
    //                     output interpolation; returns the sample for the output filter
    //   writeBuckets (f)  the same ticks, write side, with f = this sample's input filter output
    float readBuckets() noexcept
    {
        // Each tick takes one off the phase while it is above 1; that subtraction is exact, so the
        // phase after tick j is exactly start - j and the ticks can be computed side by side.
        const float start = phase + clockPerSample;
        int32_t ticks = 0;
        if (start > 1.0f)
        {
            ticks = (int32_t) start; // ceil (start) - 1 ticks
            if ((float) ticks == start)
                --ticks;
        }
        pendingStart = start;
        pendingTicks = ticks;

        int32_t index = bucketIndex;
        bool chainEmpty = empty;
        if (ticks <= 4 && index + 4 <= activeStages)
        {
            // The usual few ticks, without a wrap: the four buckets from index on (those past the
            // ticks are read but not used) ahead of the old history, and the four newest of them kept.
            float window[8];
            for (int32_t k = 0; k < 4; ++k)
                window[3 - k] = chainEmpty ? 0.0f : bucketAt (index + k);
            for (int32_t k = 0; k < 4; ++k)
                window[4 + k] = outHistory[k];
            const float* newest = window + 4 - ticks;
            for (int32_t k = 0; k < 4; ++k)
                outHistory[k] = newest[k];
            ticks = 0; // done
        }
        else if (ticks >= 4 && ! chainEmpty && index + ticks <= activeStages)
        {
            // Many ticks without a wrap: the last four buckets leaving are all that is used.
            lastFour (index + ticks - 4);
            ticks = 0; // done
        }
        for (int32_t done = 0; done < ticks;)
        {
            const int32_t run = std::min (ticks - done, activeStages - index);
            // Only the last four buckets of a run reach the output interpolation.
            for (int32_t m = std::max (0, run - 4); m < run; ++m)
            {
                outHistory[3] = outHistory[2];
                outHistory[2] = outHistory[1];
                outHistory[1] = outHistory[0];
                outHistory[0] = chainEmpty ? 0.0f : bucketAt (index + m);
            }
            done += run;
            index += run;
            if (index == activeStages)
            {
                index = 0;
                chainEmpty = false;
            }
        }
        phase = pendingTicks > 0 ? start - (float) pendingTicks : start;

        // The bucket output resampled to the audio clock, from out2 toward the newer out1.
        return nembra::dsp::hermite (outHistory[3], outHistory[2], outHistory[1], outHistory[0], phase);
    }

    void writeBuckets (float f) noexcept { fillWrite (takeWrite(), f); }

    // writeBuckets in two halves, for an engine that runs a line a run of samples at a time: takeWrite
    // right after readBuckets moves the chain on by this sample's ticks (what the next readBuckets
    // needs), fillWrite later writes their values. Between the two, the chain may move on by at most
    // activeStages ticks in all, so that no read meets a bucket whose value is still to come.
    struct PendingWrite
    {
        float start;
        int32_t ticks;
        int32_t index;
        float samplesPerClock;
    };

    PendingWrite takeWrite() noexcept
    {
        const PendingWrite w { pendingStart, pendingTicks, bucketIndex, samplesPerClock };
        for (int32_t done = 0; done < w.ticks;)
        {
            const int32_t run = std::min (w.ticks - done, activeStages - bucketIndex);
            done += run;
            bucketIndex += run;
            if (bucketIndex == activeStages)
            {
                bucketIndex = 0;
                empty = false;
            }
        }
        return w;
    }

    void fillWrite (const PendingWrite& w, float f) noexcept
    {
        inHistory[3] = inHistory[2];
        inHistory[2] = inHistory[1];
        inHistory[1] = inHistory[0];
        inHistory[0] = f;
        if (w.ticks <= 0)
            return;
        // Each tick samples the input at 1 + t samples ago, t = phase * samplesPerClock.
        const nembra::dsp::HermiteCoefficients input (inHistory[0], inHistory[1], inHistory[2], inHistory[3]);
        if (w.ticks > kWorkedTicks)
        {
            // Only how to work the values out is kept.
            const int32_t slot = writeHead;
            writes[slot] = { input, w.start, w.samplesPerClock, w.index };
            writeHead = writeHead + 1 == writesSize ? 0 : writeHead + 1;
            int32_t index = w.index;
            for (int32_t done = 0; done < w.ticks;)
            {
                const int32_t run = std::min (w.ticks - done, activeStages - index);
                std::fill (owners.get() + index, owners.get() + index + run, slot);
                done += run;
                index += run;
                if (index == activeStages)
                    index = 0;
            }
            return;
        }
#if defined(__SSE2__)
        if (w.ticks <= 4 && w.index + w.ticks <= activeStages && w.index + 4 <= allocStages)
        {
            // The usual few ticks, without a wrap, as one vector: the slots past the ticks keep their
            // contents.
            writeFewTicks (buckets.get() + w.index, owners.get() + w.index, w.ticks, w.start, input, w.samplesPerClock);
            return;
        }
#endif
        int32_t index = w.index;
        for (int32_t done = 0; done < w.ticks;)
        {
            const int32_t run = std::min (w.ticks - done, activeStages - index);
            writeTicks (buckets.get() + index, run, allocStages - index, w.start, done, input, w.samplesPerClock);
            std::fill (owners.get() + index, owners.get() + index + run, -1);
            done += run;
            index += run;
            if (index == activeStages)
                index = 0;
        }
    }

    // False when a recursive state has become inf or NaN (the buckets are hidden by `empty` on clear).
    bool isFinite() const noexcept
    {
        bool finite = std::isfinite (phase);
        for (int i = 0; i < ButterworthBank::numRunSections; ++i)
            finite = finite && std::isfinite (inputFilter.sections[i].s1) && std::isfinite (inputFilter.sections[i].s2)
                  && std::isfinite (outputFilter.sections[i].s1) && std::isfinite (outputFilter.sections[i].s2);
        for (int i = 0; i < 4; ++i)
            finite = finite && std::isfinite (inHistory[i]) && std::isfinite (outHistory[i]);
        return finite;
    }

private:
    // outHistory = buckets j + 3, j + 2, j + 1, j; the four are worked out side by side when one write
    // filled them all.
    void lastFour (int32_t j) noexcept
    {
#if defined(__SSE2__)
        const int32_t owner = owners[j];
        if (owner >= 0 && owners[j + 3] == owner)
        {
            const Write& w = writes[owner];
            int32_t offset = j - w.first;
            if (offset < 0)
                offset += activeStages; // w wrapped round the end of the chain
            // (start - (offset + 4 - k)) * samplesPerClock in lane k, the tick numbers exact as floats.
            const __m128 tick = _mm_add_ps (_mm_set1_ps ((float) offset), _mm_setr_ps (4.0f, 3.0f, 2.0f, 1.0f));
            const __m128 t = _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (w.start), tick), _mm_set1_ps (w.samplesPerClock));
            const nembra::dsp::HermiteCoefficients& h = w.input;
            const __m128 r = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (h.a), t), _mm_set1_ps (h.b)), t),
                                                                _mm_set1_ps (h.c)),
                                                     t),
                                         _mm_set1_ps (h.x0));
            _mm_storeu_ps (outHistory, r);
            return;
        }
#endif
        for (int32_t k = 0; k < 4; ++k)
            outHistory[k] = bucketAt (j + 3 - k);
    }

    static int32_t writesFor (int32_t stages) noexcept { return stages / (kWorkedTicks + 1) + 4; }

    // The value of bucket j, wherever it is kept.
    float bucketAt (int32_t j) const noexcept
    {
        const int32_t owner = owners[j];
        if (owner < 0)
            return buckets[j];
        const Write& w = writes[owner];
        int32_t offset = j - w.first; // the tick's place in its sample
        if (offset < 0)
            offset += activeStages;
        return w.input.at ((w.start - (float) (offset + 1)) * w.samplesPerClock);
    }

    // buckets[m] = input at t = (start - (first + m + 1)) * samplesPerClock, for m < count.
#if defined(__SSE2__)
    // writeTicks (dst, count, start, 0, h, spc) for count <= 4, dst [count .. 3] rewritten unchanged.
    static void writeFewTicks (float* dst, int32_t* owner, int32_t count, float start, const nembra::dsp::HermiteCoefficients& h, float spc) noexcept
    {
        const __m128 t = _mm_mul_ps (_mm_sub_ps (_mm_set1_ps (start), _mm_setr_ps (1.0f, 2.0f, 3.0f, 4.0f)), _mm_set1_ps (spc));
        const __m128 r = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (_mm_set1_ps (h.a), t), _mm_set1_ps (h.b)), t),
                                                            _mm_set1_ps (h.c)),
                                                 t),
                                     _mm_set1_ps (h.x0));
        const __m128 keep = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (count)));
        const __m128 old = _mm_loadu_ps (dst);
        _mm_storeu_ps (dst, _mm_or_ps (_mm_and_ps (keep, r), _mm_andnot_ps (keep, old)));
        // The owners of the kept slots become -1 (all bits set, as keep).
        const __m128i oldOwner = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (owner));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (owner), _mm_or_si128 (_mm_castps_si128 (keep), oldOwner));
    }
#endif

    // room: the slots from dst to the end of the buffer (at least count).
    static void writeTicks (float* dst, int32_t count, int32_t room, float start, int32_t first,
                            const nembra::dsp::HermiteCoefficients& h, float spc) noexcept
    {
        int32_t m = 0;
#if defined(__SSE2__)
        // The same operations in the same order, four ticks at a time.
        const __m128 a = _mm_set1_ps (h.a), b = _mm_set1_ps (h.b), c = _mm_set1_ps (h.c), x0 = _mm_set1_ps (h.x0);
        const __m128 from = _mm_set1_ps (start), step = _mm_set1_ps (spc);
        __m128i index = _mm_setr_epi32 (first + 1, first + 2, first + 3, first + 4);
        const __m128i four = _mm_set1_epi32 (4);
        for (; m + 4 <= count; m += 4)
        {
            const __m128 t = _mm_mul_ps (_mm_sub_ps (from, _mm_cvtepi32_ps (index)), step);
            const __m128 r = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (a, t), b), t), c), t), x0);
            _mm_storeu_ps (dst + m, r);
            index = _mm_add_epi32 (index, four);
        }
        if (m < count && m + 4 <= room)
        {
            // The last one to three ticks as one vector too, the slots past them rewritten unchanged.
            const __m128 t = _mm_mul_ps (_mm_sub_ps (from, _mm_cvtepi32_ps (index)), step);
            const __m128 r = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (a, t), b), t), c), t), x0);
            const __m128 keep = _mm_castsi128_ps (_mm_cmplt_epi32 (_mm_setr_epi32 (0, 1, 2, 3), _mm_set1_epi32 (count - m)));
            const __m128 old = _mm_loadu_ps (dst + m);
            _mm_storeu_ps (dst + m, _mm_or_ps (_mm_and_ps (keep, r), _mm_andnot_ps (keep, old)));
            m = count;
        }
#endif
        for (; m < count; ++m)
            dst[m] = h.at ((start - (float) (first + m + 1)) * spc);
    }

    void clearChain() noexcept
    {
        std::fill (std::begin (inHistory), std::end (inHistory), 0.0f);
        std::fill (std::begin (outHistory), std::end (outHistory), 0.0f);
        phase = 0.0f;
        bucketIndex = 0;
        empty = true;
        pendingTicks = 0;
        writeHead = 0;
        writesSize = writesFor (activeStages);
        inputFilter.clearState();
        outputFilter.clearState();
    }
};

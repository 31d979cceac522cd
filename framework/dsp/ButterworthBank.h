#pragma once
// 8th-order Butterworth low-pass: four SvfStage sections in series with the cutoff limited to Nyquist.
//   prepare (sampleRate)   shapes sections 1-4, cutoff 1000 Hz, states cleared
//   setCutoff (hz)         min(hz, nyquist) on all six sections
//   process (x) -> float   sections 1..4 in order, low-pass outputs chained
//   clearState ()          clears the states of sections 1-4
//   processSideBySide (banks, x)  several independent banks at once (each exactly as process)
// Sections 5 and 6 are carried and retuned with the others but never run.

#include <algorithm>
#include <cmath>

#include "framework/dsp/SvfStage.h"

struct ButterworthSection
{
    float k;
    float twoR;
};

// The four pole pairs of an 8th-order Butterworth, least damped first: twoR close to 2 cos((9 - 2i) pi / 16)
// for section i = 1..4, k = 1 - twoR / 2.
inline constexpr ButterworthSection kButterworthSections[4] = {
    { 0.80491614f, 0.3901677f },
    { 0.44444442f, 1.1111112f },
    { 0.1684683f, 1.6630634f },
    { 0.019223273f, 1.9615535f },
};

struct ButterworthBank
{
    static constexpr int numSections = 6;
    static constexpr int numRunSections = 4;

    float nyquist = 22050.0f;
    SvfStage sections[numSections];

    ButterworthBank() noexcept { prepare (44100.0f); }

    void prepare (float sampleRate) noexcept
    {
        nyquist = sampleRate * 0.5f;
        for (auto& section : sections)
            section.prepare (sampleRate);
        for (int i = 0; i < numRunSections; ++i)
            sections[i].setShape (kButterworthSections[i].k, kButterworthSections[i].twoR);
        setCutoff (1000.0f);
    }

    // Each section ends up exactly as SvfStage::setCutoff (c) leaves it; g, sqrtG and 1/sqrtG are
    // shared (all sections run at the bank's rate), so one square root serves all six. The bucket-
    // brigade lines retune two banks every sample.
    void setCutoff (float hz) noexcept { tuneTwins (*this, *this, hz); }

    // setCutoff (hz) on two banks prepared for the same rate, computed once.
    static void tuneTwins (ButterworthBank& a, ButterworthBank& b, float hz) noexcept
    {
        const float c = std::min (hz, a.nyquist);
        const float g = nembra::dsp::integratorGain (c, a.sections[0].piOverFs);
        const float sqrtG = std::sqrt (g);
        const float invSqrtG = 1.0f / sqrtG;
        // Plain arrays so that the six divisions can go side by side (IEEE division is exact per lane).
        float twoR[numSections], gPlusTwoR[numSections], d[numSections];
        for (int i = 0; i < numSections; ++i)
        {
            twoR[i] = 2.0f * (1.0f - a.sections[i].k);
            gPlusTwoR[i] = twoR[i] + g;
            d[i] = 1.0f / (gPlusTwoR[i] * g + 1.0f);
        }
        auto store = [&] (ButterworthBank& bank) {
            for (int i = 0; i < numSections; ++i)
            {
                SvfStage& section = bank.sections[i];
                section.cutoffHz = c;
                section.twoR = twoR[i];
                section.g = g;
                section.gPlusTwoR = gPlusTwoR[i];
                section.d = d[i];
                section.sqrtG = sqrtG;
                section.invSqrtG = invSqrtG;
            }
        };
        store (a);
        if (&b != &a)
            store (b);
    }

    float process (float x) noexcept
    {
        for (int i = 0; i < numRunSections; ++i)
            x = sections[i].tick (x).lowpass;
        return x;
    }

    void clearState() noexcept
    {
        for (int i = 0; i < numRunSections; ++i)
            sections[i].clearState();
    }
};

// process() for several independent banks, one section of each in turn: every bank computes exactly
// what process() computes, and the independent chains sit next to each other for the processor to
// overlap (one bank alone is a chain of four sections with nothing to run beside it).
template <int count>
inline void processSideBySide (ButterworthBank* const (&banks)[count], float (&x)[count]) noexcept
{
    for (int i = 0; i < ButterworthBank::numRunSections; ++i)
        for (int j = 0; j < count; ++j)
            x[j] = banks[j]->sections[i].tick (x[j]).lowpass;
}

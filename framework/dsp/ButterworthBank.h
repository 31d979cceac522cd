#pragma once
// 8th-order Butterworth low-pass: four SvfStage sections in series with the cutoff limited to Nyquist.
//   prepare (sampleRate)   shapes sections 1-4, cutoff 1000 Hz, states cleared
//   setCutoff (hz)         min(hz, nyquist) on all six sections
//   process (x) -> float   sections 1..4 in order, low-pass outputs chained
//   clearState ()          clears the states of sections 1-4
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
    void setCutoff (float hz) noexcept
    {
        const float c = std::min (hz, nyquist);
        const float g = nembra::dsp::integratorGain (c, sections[0].piOverFs);
        const float sqrtG = std::sqrt (g);
        const float invSqrtG = 1.0f / sqrtG;
        // Plain arrays so that the six divisions can go side by side (IEEE division is exact per lane).
        float twoR[numSections], gPlusTwoR[numSections], d[numSections];
        for (int i = 0; i < numSections; ++i)
        {
            twoR[i] = 2.0f * (1.0f - sections[i].k);
            gPlusTwoR[i] = twoR[i] + g;
            d[i] = 1.0f / (gPlusTwoR[i] * g + 1.0f);
        }
        for (int i = 0; i < numSections; ++i)
        {
            SvfStage& section = sections[i];
            section.cutoffHz = c;
            section.twoR = twoR[i];
            section.g = g;
            section.gPlusTwoR = gPlusTwoR[i];
            section.d = d[i];
            section.sqrtG = sqrtG;
            section.invSqrtG = invSqrtG;
        }
    }

    // The coefficients of `tuned`, states untouched: the same as setCutoff with tuned's cutoff when
    // both banks were prepared for the same rate.
    void copyTuning (const ButterworthBank& tuned) noexcept
    {
        for (int i = 0; i < numSections; ++i)
        {
            SvfStage& s = sections[i];
            const SvfStage& t = tuned.sections[i];
            s.cutoffHz = t.cutoffHz;
            s.twoR = t.twoR;
            s.g = t.g;
            s.gPlusTwoR = t.gPlusTwoR;
            s.d = t.d;
            s.sqrtG = t.sqrtG;
            s.invSqrtG = t.invSqrtG;
        }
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

#pragma once
// One two-pole state-variable filter section (trapezoidal two-integrator form, g = pi * fc / fs with no
// tangent pre-warp, clamped to 1.50845).
//   prepare (sampleRate)      1000 Hz, k = 0 (twoR = 2), states cleared
//   setCutoff (hz)            retune with the current k (twoR is recomputed from k here)
//   setShape (k, twoR)        write a shape and recompute the coefficients from the stored cutoffHz
//   tick (x) -> SvfOutputs    low-pass, band-pass, and band-pass normalised to unity at the centre
//   clearState ()             s1 = s2 = 0
//   coefficients ()           what tick reads, for nembra::dsp::svfTick
// nembra::dsp::svfTick is that tick for any lane type (float, StereoPair, Quad): the engines run
// several sections side by side with it, each lane getting exactly the scalar operations.

#include <cmath>

#include "framework/dsp/DspMath.h"

namespace nembra::dsp
{
template <typename Lane>
struct SvfCoefficients
{
    Lane g, gPlusTwoR, d, sqrtG, invSqrtG;
};

template <typename Lane>
struct SvfTick
{
    Lane lowpass, bandpass;
};

// One trapezoidal step of a section with states s1 and s2, each state guarded after its update.
// Written left to right on purpose: sqrtG * invSqrtG is 1 only up to rounding.
template <typename Lane>
inline SvfTick<Lane> svfTick (Lane x, Lane& s1, Lane& s2, const SvfCoefficients<Lane>& c, Lane guard) noexcept
{
    const Lane v = (x - (s1 * c.gPlusTwoR + s2)) * c.d * c.g;
    const Lane bp = (s1 + v) * c.sqrtG * c.invSqrtG;
    s1 = bp + v + guard;
    const Lane gb = c.g * bp;
    const Lane lp = (s2 + gb) * c.sqrtG * c.invSqrtG;
    s2 = lp + gb + guard;
    return { lp, bp };
}
} // namespace nembra::dsp

struct SvfOutputs
{
    float lowpass;
    float bandpass;
    float bandpassNormalised;
};

struct SvfStage
{
    float piOverFs = 0.0f;
    float cutoffHz = 0.0f;
    float k = 0.0f;
    float g = 0.0f;
    float twoR = 0.0f;
    float gPlusTwoR = 0.0f;
    float d = 0.0f;
    float sqrtG = 0.0f;
    float invSqrtG = 0.0f;
    float s1 = 0.0f;
    float s2 = 0.0f;

    SvfStage() noexcept { prepare (44100.0f); }

    void prepare (float sampleRate) noexcept
    {
        piOverFs = nembra::dsp::kPi / sampleRate;
        cutoffHz = 1000.0f;
        g = nembra::dsp::integratorGain (1000.0f, piOverFs);
        sqrtG = std::sqrt (g);
        k = 0.0f;
        twoR = 2.0f;
        gPlusTwoR = g + 2.0f;
        s1 = 0.0f;
        s2 = 0.0f;
        invSqrtG = 1.0f / sqrtG;
        d = 1.0f / ((g + 2.0f) * g + 1.0f);
    }

    void setCutoff (float hz) noexcept
    {
        cutoffHz = hz;
        twoR = 2.0f * (1.0f - k);
        updateCoefficients();
    }

    // For shapes whose twoR is given directly (it is recomputed from k at the next setCutoff).
    void setShape (float newK, float newTwoR) noexcept
    {
        k = newK;
        twoR = newTwoR;
        updateCoefficients();
    }

    void clearState() noexcept
    {
        s1 = 0.0f;
        s2 = 0.0f;
    }

    nembra::dsp::SvfCoefficients<float> coefficients() const noexcept { return { g, gPlusTwoR, d, sqrtG, invSqrtG }; }

    SvfOutputs tick (float x) noexcept
    {
        const auto out = nembra::dsp::svfTick (x, s1, s2, coefficients(), nembra::dsp::kDenormalGuard);
        return { out.lowpass, out.bandpass, twoR * out.bandpass };
    }

private:
    // g and everything derived from it, from cutoffHz and twoR.
    void updateCoefficients() noexcept
    {
        g = nembra::dsp::integratorGain (cutoffHz, piOverFs);
        gPlusTwoR = twoR + g;
        d = 1.0f / (gPlusTwoR * g + 1.0f);
        sqrtG = std::sqrt (g);
        invSqrtG = 1.0f / sqrtG;
    }
};

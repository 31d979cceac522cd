#pragma once
// The meters every engine publishes for its editor.
//   raisePeak (peak, value)   raises one meter's peak from the audio thread
//   MeterPeaks                the four peaks (input and output, left and right) an engine carries;
//                             the editor takes each with one exchange (0.0f)

#include <atomic>

namespace nembra::dsp
{
// Raises a meter peak without losing a larger value published meanwhile; the editor takes it with
// one exchange.
inline void raisePeak (std::atomic<float>& peak, float value) noexcept
{
    float current = peak.load (std::memory_order_relaxed);
    while (value > current && ! peak.compare_exchange_weak (current, value, std::memory_order_relaxed))
    {
    }
}

struct MeterPeaks
{
    std::atomic<float> inputPeakL { 0.0f };
    std::atomic<float> inputPeakR { 0.0f };
    std::atomic<float> outputPeakL { 0.0f };
    std::atomic<float> outputPeakR { 0.0f };

    // At the end of a block, its peaks.
    void raisePeaks (float inputL, float inputR, float outputL, float outputR) noexcept
    {
        raisePeak (inputPeakL, inputL);
        raisePeak (inputPeakR, inputR);
        raisePeak (outputPeakL, outputL);
        raisePeak (outputPeakR, outputR);
    }
};
} // namespace nembra::dsp

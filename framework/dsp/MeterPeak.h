#pragma once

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
} // namespace nembra::dsp

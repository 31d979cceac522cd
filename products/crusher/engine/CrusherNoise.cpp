/*
 * Keeps one shared dither sequence state and hands out runs of it: advance jumps a state ahead by
 * composing the affine step, and reserve claims a run by compare-and-swap, so concurrent callers
 * get disjoint runs.
 */
#include "products/crusher/engine/CrusherNoise.h"

#include <atomic>

namespace nembra::crusher::noise
{

namespace
{
    std::atomic<uint32_t> sharedState { 1u };
    static_assert (std::atomic<uint32_t>::is_always_lock_free);
} // namespace

uint32_t advance (uint32_t state, uint64_t count) noexcept
{
    // Compose the affine step s -> a*s + c with itself by squaring.
    uint32_t stepMul = multiplier, stepAdd = increment;
    uint32_t totalMul = 1u, totalAdd = 0u;

    while (count != 0)
    {
        if ((count & 1u) != 0)
        {
            totalMul = stepMul * totalMul;
            totalAdd = stepMul * totalAdd + stepAdd;
        }
        // Squaring a*s+c gives a*a*s + (a*c + c), so the addend must be updated from the old
        // multiplier, before the multiplier.
        stepAdd = stepMul * stepAdd + stepAdd;
        stepMul = stepMul * stepMul;
        count >>= 1;
    }

    return totalMul * state + totalAdd;
}

uint32_t reserve (uint32_t count) noexcept
{
    uint32_t start = sharedState.load (std::memory_order_relaxed);
    // A failed exchange reloads start with the current state, so the jump is recomputed from it.
    while (! sharedState.compare_exchange_weak (start, advance (start, count), std::memory_order_relaxed))
    {
    }
    return start;
}

} // namespace nembra::crusher::noise

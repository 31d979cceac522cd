#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

// One controller number per learnable parameter, shared by the processor (audio thread) and the
// controls (message thread): -1 unassigned, -2 learning, 0..127 the learnt controller. Slots are
// atomics so that either side may write while the other reads; a deque keeps them in place as
// slots are appended during construction.
class MidiLearnMap
{
public:
    static constexpr int32_t unassigned = -1;
    static constexpr int32_t learning = -2;

    int addSlot()
    {
        slots.emplace_back (unassigned);
        return (int) slots.size() - 1;
    }

    int size() const noexcept { return (int) slots.size(); }
    bool isValidSlot (int slot) const noexcept { return slot >= 0 && slot < size(); }

    int32_t get (int slot) const noexcept
    {
        return isValidSlot (slot) ? slots[(size_t) slot].load (std::memory_order_relaxed) : unassigned;
    }

    void set (int slot, int32_t value) noexcept
    {
        if (isValidSlot (slot))
            slots[(size_t) slot].store (value, std::memory_order_relaxed);
    }

    // Set by every completed learn (and the first run, and a detach): the map is written back to
    // the settings file when the processor goes away.
    std::atomic<bool> dirty { false };

private:
    std::deque<std::atomic<int32_t>> slots;
};

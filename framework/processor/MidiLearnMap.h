#pragma once

#include <atomic>
#include <cstddef>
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

    // What a control's menu does to its own slot.
    void startLearning (int slot) noexcept { set (slot, learning); }
    void stopLearning (int slot) noexcept { set (slot, unassigned); }

    // Unlike a stopped learn, a detach must stick: the slot goes to the settings file as -1 even
    // when nothing else marks the map for writing.
    void detach (int slot) noexcept
    {
        if (! isValidSlot (slot))
            return;
        set (slot, unassigned);
        dirty.store (true, std::memory_order_relaxed);
    }

    // The processor's audio-thread side: a slot that is learning takes the controller.
    void learn (int slot, int32_t controller) noexcept
    {
        set (slot, controller);
        dirty.store (true, std::memory_order_relaxed);
    }

    // Set by the first run, every completed learn and every detach: the map is written back to
    // the settings file when the processor goes away. Never cleared.
    std::atomic<bool> dirty { false };

private:
    std::deque<std::atomic<int32_t>> slots;
};

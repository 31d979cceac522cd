/*
 * A control thread keeps calling setTone, setType, setPingPong and reset and storing timeMs, while
 * the main thread renders 1500 blocks of 256 samples that must all stay finite. After the thread
 * is joined, one more block must apply the last tone, type and time requested.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "products/delay/engine/tests/EngineTestUtil.h"

// Parameter changes arrive on another thread while the audio thread processes; the engine must stay
// finite and apply the last request of each kind.
TEST (DelayEngineThreads, ChangesFromAnotherThreadWhileProcessing)
{
    Settings s;
    s.feedback = 0.8f;
    s.spin = 40.0f;
    auto engine = makeEngine (s, 0.05f);

    std::atomic<bool> done { false };
    std::thread control ([&] {
        std::mt19937 rng (11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (! done.load())
        {
            engine->setTone (unit (rng) * 127.0f);
            engine->setType ((unsigned int) (unit (rng) * 7.0f));
            // timeMs is written directly with a relaxed store. Tone, type and reset instead go
            // through the pending requests.
            engine->timeMs.store (10.0f + unit (rng) * 3990.0f, std::memory_order_relaxed);
            engine->setPingPong (unit (rng) * 2.0f - 1.0f);
            engine->reset();
            std::this_thread::yield();
        }
    });

    bool finite = true;
    Stereo x = noise (256, 0.7f);
    for (int block = 0; block < 1500; ++block)
    {
        Stereo y = x;
        render (*engine, y, 256);
        finite = finite && allFinite (y);
    }
    done.store (true);
    control.join();
    EXPECT_TRUE (finite);

    engine->setTone (69.0f);
    engine->setType (3);
    engine->setSpin (0.0f);
    engine->timeMs.store (250.0f, std::memory_order_relaxed);
    Stereo y = x;
    render (*engine, y, 256);
    EXPECT_FALSE (engine->tapeMode);
    EXPECT_EQ (engine->bbdL.activeStages, 4096);
    EXPECT_NEAR (engine->toneR.cutoffHz, 440.0f, 0.05f);
    // The clock is stages over delay time: 4096 / 0.25 s = 16384 Hz. Spin 0 leaves the LFO without
    // depth.
    EXPECT_FLOAT_EQ (engine->bbdL.clockHz, 4096.0f / 0.25f);
}

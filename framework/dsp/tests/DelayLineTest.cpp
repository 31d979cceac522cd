#include <gtest/gtest.h>

#include "framework/dsp/DelayLine.h"

TEST (DelayLine, PowerOfTwoSizes)
{
    struct Case { float fs, seconds; int32_t size; };
    const Case cases[] = {
        { 44100.0f, 5.0f, 262144 },
        { 44100.0f, 1.0f, 65536 },
        { 48000.0f, 0.05f, 4096 },
        { 96000.0f, 5.0f, 524288 },
        { 16382.0f, 1.0f, 16384 }, // exactly fills a power of two with the two extra slots
    };
    DelayLine line;
    EXPECT_EQ (line.size, 65536);
    for (const auto& c : cases)
    {
        line.prepare (c.fs, c.seconds);
        EXPECT_EQ (line.size, c.size) << c.fs << " Hz, " << c.seconds << " s";
        EXPECT_EQ (line.mask, c.size - 1);
        EXPECT_EQ (line.writeIndex, 0);
    }
}

struct RampFixture : ::testing::Test
{
    DelayLine line;
    // Feeds 0, 1, 2, ... n at the given delay and returns the read of the last sample.
    float rampRead (float delay, int n = 100)
    {
        line.prepare (48000.0f, 0.05f);
        line.setDelay (delay);
        float y = 0.0f;
        for (int i = 0; i <= n; ++i)
            y = line.tick ((float) i);
        return y;
    }
};

TEST_F (RampFixture, ReadsAtTheSetDelay)
{
    struct Case { float delay; float expected; };
    const Case cases[] = {
        { 0.0f, 100.0f },     // write before read: the input itself
        { 1.0f, 99.0f },
        { 37.0f, 63.0f },
        { 1.5f, 98.5f },      // Catmull-Rom is exact on a straight line
        { 10.25f, 89.75f },
        { 0.5f, 99.5625f },   // no newer neighbour: x0 stands in, 100 - 0.4375
        { 0.25f, 99.8203125f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (rampRead (c.delay), c.expected) << "delay " << c.delay;
}

TEST_F (RampFixture, WholeDelayReadIsExactAndFractionIgnoredByTickWhole)
{
    line.prepare (48000.0f, 0.05f);
    line.setDelay (3.0f);
    const float values[] = { 0.1f, -0.3f, 0.7f, 1.0e-7f, 0.9f, -0.2f };
    for (int i = 0; i < 6; ++i)
    {
        const float y = line.tick (values[i]);
        EXPECT_EQ (y, i >= 3 ? values[i - 3] : 0.0f);
    }
    line.setDelay (2.75f);
    EXPECT_EQ (line.delayInt, 2);
    EXPECT_EQ (line.delayFrac, 0.75f);
    line.tickWhole (5.0f);
    EXPECT_EQ (line.tickWhole (6.0f), values[5]);
}

TEST_F (RampFixture, IndicesWrapAroundTheMask)
{
    line.prepare (48000.0f, 0.05f); // 4096 slots
    line.setDelay (4093.0f);        // the largest delay the caller may ask for
    float y = 0.0f;
    for (int i = 0; i < 3 * 4096 + 17; ++i)
    {
        y = line.tick ((float) i);
        ASSERT_GE (line.writeIndex, 0);
        ASSERT_LT (line.writeIndex, 4096);
    }
    EXPECT_EQ (y, (float) (3 * 4096 + 16 - 4093));
}

TEST_F (RampFixture, ClearKeepsPositionAndDelay)
{
    rampRead (5.0f, 20);
    const int32_t w = line.writeIndex;
    line.clear();
    EXPECT_EQ (line.writeIndex, w);
    EXPECT_EQ (line.delayInt, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (line.tick (1.0f), 0.0f);
    EXPECT_EQ (line.tick (1.0f), 1.0f);
}

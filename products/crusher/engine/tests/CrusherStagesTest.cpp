/*
 * Tests the crusher engine's stages: a table of lowpass taps indexed by row and tap, the lowpass
 * filter that picks a row from a cutoff, the quantiser's level and limit arithmetic, a shared
 * noise sequence, and a cache of companded grid lines. The table tests check worked taps, row
 * sums, symmetry and the two end rows. The stage tests mostly set two forms of one computation
 * side by side over many inputs: vectorised against sequential, branched against unbranched, and
 * cached against direct. The noise tests check that jumping ahead matches stepping, and that draws
 * reserved from several threads at once tile the sequence with no gap or overlap.
 */
#include "products/crusher/engine/CrusherNoise.h"
#include "products/crusher/engine/CrusherStages.h"
#include "products/crusher/engine/FirTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

using namespace nembra::crusher;

namespace
{
// Adds row k's taps in index order, which gives that row's gain at DC.
float rowSum (int32_t k)
{
    float sum = 0.0f;
    for (int32_t j = 0; j < FirTable::numTaps; ++j)
        sum += firTable().tap (k, j);
    return sum;
}
} // namespace

TEST (FirTable, WorkedRows)
{
    // Tolerance: half a unit of the last digit given, plus float rounding.
    struct Case
    {
        int32_t row, tap;
        float expected, tolerance;
    };
    // Row 512 is symmetric about tap 31 with its peak there. Row 1023 is a unit impulse at tap 31,
    // so its tolerance is zero.
    const Case cases[] = {
        { 512, 28, -0.1038638f, 6e-8f },   { 512, 29, -0.00048416f, 6e-9f }, { 512, 30, 0.3175583f, 6e-8f },
        { 512, 31, 0.5004888f, 6e-8f },    { 512, 32, 0.3175583f, 6e-8f },   { 512, 33, -0.00048416f, 6e-9f },
        { 512, 34, -0.1038638f, 6e-8f },   { 512, 0, -0.00082051f, 6e-9f },  { 512, 62, -0.00082051f, 6e-9f },
        { 1, 31, 0.00097752f, 6e-9f },     { 1, 0, 0.00007808f, 6e-9f },     { 1, 62, 0.00007808f, 6e-9f },
        { 1023, 31, 1.0f, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR (firTable().tap (c.row, c.tap), c.expected, c.tolerance) << "row " << c.row << " tap " << c.tap;
}

TEST (FirTable, DcGainOfRows)
{
    // Low rows lose gain: row 1 passes about 3% of DC and row 46 about 96%, so only rows from 100
    // upward must sum to 1 within 0.003.
    EXPECT_NEAR (rowSum (1), 0.0328f, 0.00005f);
    EXPECT_NEAR (rowSum (46), 0.9649f, 0.00005f);
    for (int32_t k = 100; k < FirTable::numRows; ++k)
        ASSERT_NEAR (rowSum (k), 1.0f, 0.003f) << "row " << k;
}

TEST (FirTable, EndRowsAreSilenceAndAPureDelay)
{
    for (int32_t j = 0; j < FirTable::numTaps; ++j)
    {
        EXPECT_EQ (firTable().tap (0, j), 0.0f) << j;
        // A single 1 at tap 31 makes the top row pass the input unchanged but delayed by 31
        // samples.
        EXPECT_EQ (firTable().tap (1023, j), j == 31 ? 1.0f : 0.0f) << j;
    }
}

TEST (FirTable, RowsAreLinearPhaseAndPadded)
{
    for (int32_t k = 0; k < FirTable::numRows; ++k)
    {
        // row(k)[0] must be zero in every row, while tap (512, 0) is not, so row() and tap() do
        // not start at the same position.
        ASSERT_EQ (firTable().row (k)[0], 0.0f);
        // Tap j must equal tap 62 - j, which puts every row's centre on tap 31. Every row
        // therefore has the same delay as the pure-delay row.
        for (int32_t j = 0; j < 31; ++j)
            ASSERT_EQ (firTable().tap (k, j), firTable().tap (k, 62 - j)) << "row " << k << " tap " << j;
    }
}

// The lane-wise dot product regroups the sum; it must stay within 1e-6 of the taps
// summed in order, for every row, on loud and on tiny signals.
TEST (FirLowpass, VectorisedSumMatchesSequentialSum)
{
    // The fixed seed makes any failing row and input repeat from run to run.
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int32_t> anyRow (0, 1023);

    FirLowpass fast, sequential;
    float worst = 0.0f;
    for (int32_t i = 0; i < 200000; ++i)
    {
        // The first 1024 iterations visit every row once in order. Random rows then follow.
        const int32_t row = i < 1024 ? i : anyRow (rng);
        // Both filters get the same row and the same input, so their histories stay identical and
        // only the order of the sum differs.
        fast.row = sequential.row = row;
        // Every third input is scaled down by 1e-3, so small signals are mixed in with loud ones.
        const float s = noise (rng) * (i % 3 == 0 ? 1.0e-3f : 1.0f);
        worst = std::max (worst, std::fabs (fast.process (s, firTable()) - sequential.processSequential (s, firTable())));
    }
    EXPECT_LE (worst, 1.0e-6f);
    EXPECT_GT (worst, 0.0f) << "the two forms should differ somewhere, else the comparison is vacuous";
}

TEST (FirLowpass, RowFollowsCutoff)
{
    struct Case
    {
        float fs, cutoff;
        int32_t row;
    };
    // The cases fit row = cutoff / (fs / 2) * 1023, rounded and held within 0 to 1023. For
    // example, 1000 / 22050 * 1023 ≈ 46.4 gives row 46, and at 48 kHz 22050 / 24000 * 1023 ≈ 939.9
    // gives row 940. Negative and NaN cutoffs give row 0.
    const Case cases[] = {
        { 44100.0f, 1000.0f, 46 }, { 44100.0f, 22050.0f, 1023 }, { 44100.0f, 30000.0f, 1023 },
        { 48000.0f, 22050.0f, 940 }, { 44100.0f, 22.05f, 1 },    { 44100.0f, 0.5f, 0 },
        { 44100.0f, -10.0f, 0 },   { 44100.0f, NAN, 0 },
    };
    for (const Case& c : cases)
    {
        FirLowpass f;
        f.prepare (c.fs);
        EXPECT_EQ (f.rowFromCutoff (c.cutoff), c.row) << c.fs << " Hz, cutoff " << c.cutoff;
    }
}

TEST (Quantizer, LevelsFromBits)
{
    struct Case
    {
        float bits, levels, outputGain;
    };
    // Whole bit counts give levels = 2^bits - 1, and outputGain = 1 - 0.75 / levels. For example,
    // 4 bits give 15 levels and 1 - 0.05 = 0.95.
    const Case cases[] = {
        { 16.0f, 65535.0f, 1.0f - 0.75f / 65535.0f },
        { 8.0f, 255.0f, 1.0f - 0.75f / 255.0f },
        { 4.0f, 15.0f, 0.95f },
        { 2.0f, 3.0f, 0.75f },
        { 1.0f, 1.0f, 0.25f },
        { 0.0f, 1.0f, 0.25f },   // below 1 counts as 1
        { 2.5f, 4.6566f, 1.0f - 0.75f / 4.6566f }, // 2^0.5 by the series, slightly under sqrt 2
    };
    for (const Case& c : cases)
    {
        Quantizer q;
        q.setBits (c.bits);
        EXPECT_NEAR (q.levels, c.levels, 1.0e-4f) << c.bits;
        EXPECT_NEAR (q.outputGain, c.outputGain, 1.0e-5f) << c.bits;
        EXPECT_NEAR (q.stepSize, 2.0f / q.levels, 1.0e-9f);
    }
}

// The two forms of the quantiser's limit must pick the same grid line for every input, at and
// beyond the limits and for inf and NaN (NaN compared by being NaN on both sides).
TEST (Quantizer, UnbranchedLimitMatchesTheLimit)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float bits, bias, dither;
    };
    const Case settings[] = { { 1.0f, 1.0f, 1.0f }, { 4.0f, 0.0f, 0.0f }, { 16.0f, 0.5f, 1.0f }, { 2.0f, 1.0f, 0.0f } };
    // The inputs cover signed zeros, exactly ±1, one float step either side of ±1, values far
    // outside, both infinities, NaN, a tiny value and a negative one-step value.
    const float inputs[] = { 0.0f, -0.0f, 1.0f, -1.0f, 1.0000001f, -1.0000001f, 0.9999999f, -0.9999999f,
                             3.0f, -3.0f, inf, -inf, nan, 1.0e-30f, -2.0f / 65535.0f };
    const float noises[] = { 0.0f, 1.0f, -1.0f, 0.37f };
    for (const Case& c : settings)
    {
        Quantizer q;
        q.refresh (c.bias, c.bits, c.dither);
        for (float y : inputs)
            for (float n : noises)
            {
                const float branched = q.gridCeiling (y, n), unbranched = q.gridCeilingUnbranched (y, n);
                // NaN never compares equal, so here a match means both results are NaN.
                if (std::isnan (branched))
                {
                    EXPECT_TRUE (std::isnan (unbranched)) << c.bits << " bits, noise " << n;
                    continue;
                }
                EXPECT_EQ (branched, unbranched) << c.bits << " bits, input " << y << ", noise " << n;
                // EXPECT_EQ treats 0.0 and -0.0 as equal, so the sign is compared on its own.
                EXPECT_EQ (std::signbit (branched), std::signbit (unbranched)) << c.bits << " bits, input " << y << ", noise " << n;
            }
    }
}

TEST (Noise, AdvanceMatchesTheRecurrence)
{
    uint32_t s = 1u;
    for (uint64_t n = 0; n < 2000; ++n)
    {
        // advance (1, n) must land where n calls to next, starting from 1, have led.
        ASSERT_EQ (noise::advance (1u, n), s) << n;
        s = noise::next (s);
    }
    EXPECT_EQ (noise::next (1u), 1303636u); // 1 * 69069 + 1234567
    EXPECT_NEAR (noise::value (0x80000000u), -1.0f, 0.0f);
}

// Several audio threads drawing at once take disjoint runs that, put end to end, are one
// unbroken stretch of the sequence.
TEST (Noise, ConcurrentReservationsTileTheSequence)
{
    struct Run
    {
        uint32_t start, count;
    };
    constexpr int threads = 4, runsPerThread = 5000;
    std::vector<std::vector<Run>> runs (threads);
    // Reserving zero draws reads the shared state without moving it. The check after the threads
    // finish relies on this.
    const uint32_t before = noise::reserve (0);

    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&runs, t] {
            for (int i = 0; i < runsPerThread; ++i)
            {
                // Counts run from 1 to 600 and differ by thread and iteration, so runs of unequal
                // length interleave.
                const uint32_t count = 1u + static_cast<uint32_t> ((i * 37 + t * 11) % 600);
                runs[t].push_back ({ noise::reserve (count), count });
            }
        });
    for (std::thread& th : pool)
        th.join();

    std::vector<Run> all;
    uint64_t total = 0;
    for (const auto& r : runs)
        for (const Run& run : r)
        {
            all.push_back (run);
            total += run.count;
        }

    // The shared state must have moved by exactly the sum of all counts, so no draw was lost or
    // handed out twice.
    EXPECT_EQ (noise::reserve (0), noise::advance (before, total));

    // Every run must start exactly where some other run (or the starting state) ends.
    std::vector<uint32_t> ends;
    for (const Run& run : all)
        ends.push_back (noise::advance (run.start, run.count));
    // The first run of all starts at the state read before the threads began, so that state counts
    // as an end too.
    ends.push_back (before);
    std::sort (ends.begin(), ends.end());
    // Each run's start must be some run's end, which leaves no gap between consecutive runs.
    for (const Run& run : all)
        ASSERT_TRUE (std::binary_search (ends.begin(), ends.end(), run.start));
}

// The cache of companded grid lines must follow every change of word length.
TEST (ExpanderCache, MatchesTheExpanderAcrossWordLengthChanges)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> input (-1.2f, 1.2f);
    Quantizer q;
    ExpanderCache cache;
    // 8 and 16 bits come back after other lengths, and 2.5 is fractional. The cache therefore has
    // to refresh on each change, not only on the first.
    for (float bits : { 8.0f, 16.0f, 3.0f, 2.5f, 8.0f, 1.0f, 16.0f })
    {
        q.refresh (0.5f, bits, 0.0f);
        cache.follow (q);
        for (int i = 0; i < 20000; ++i)
        {
            // A companded input with zero noise gives a ceiling that lies on the grid the cache
            // holds.
            const float ceiling = q.gridCeiling (q.compress<true> (input (rng)), 0.0f);
            ASSERT_EQ (cache.lookUp (q, ceiling), q.fromGrid<true> (ceiling)) << bits << " bits";
        }
    }
    // A NaN ceiling must come back as NaN.
    EXPECT_TRUE (std::isnan (cache.lookUp (q, NAN)));
}

#include "framework/controls/VUMeterCircle.h"
#include "framework/controls/tests/ControlsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace controls_test;

namespace
{
constexpr juce::uint32 dimWhite = 0xff333333; // white at alpha 0x33 over black
constexpr juce::uint32 dimRed = 0xff330000;

// Background row i = 0..49 covers y 247 - 5i .. 249 - 5i; everything else is black.
juce::uint32 expectedBackground (int y)
{
    for (int i = 0; i < VUMeterCircle::numBars; ++i)
        if (y >= 247 - 5 * i && y < 250 - 5 * i)
            return i < 40 ? dimWhite : dimRed;
    return 0xff000000;
}
} // namespace

TEST (VUMeterCircleTest, BackgroundHoldsFiftyDimBarsWithRedAtTheTop)
{
    VUMeterCircle meter;
    const auto& image = meter.background;
    ASSERT_EQ (image.getWidth(), 300);
    ASSERT_EQ (image.getHeight(), 250);
    EXPECT_FALSE (image.hasAlphaChannel());

    for (int y = 0; y < 250; ++y)
        for (int x : { 0, 150, 299 })
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), expectedBackground (y)) << "y " << y;
}

TEST (VUMeterCircleTest, LevelRisesAtOnceAndFallsAFifthOfTheWayPerUpdate)
{
    VUMeterCircle meter;
    meter.setLevel (0.0f);
    EXPECT_EQ (meter.level, 1.0e-18f); // the offset makes even silence a rise

    meter.setLevel (1.0f);
    EXPECT_FLOAT_EQ (meter.level, 1.0f);
    meter.setLevel (0.0f);
    EXPECT_FLOAT_EQ (meter.level, 0.8f);
    meter.setLevel (0.0f);
    EXPECT_FLOAT_EQ (meter.level, 0.64f);
    meter.setLevel (0.9f);
    EXPECT_FLOAT_EQ (meter.level, 0.9f);
}

TEST (VUMeterCircleTest, PeakIsHeldForFiftyUpdatesThenDropsToTheLevel)
{
    VUMeterCircle meter;
    meter.setLevel (1.0f);
    EXPECT_FLOAT_EQ (meter.peak, 1.0f);
    EXPECT_EQ (meter.holdCounter, 50);

    for (int update = 1; update <= 49; ++update)
    {
        meter.setLevel (0.0f);
        ASSERT_FLOAT_EQ (meter.peak, 1.0f) << "update " << update;
        ASSERT_EQ (meter.holdCounter, 50 - update);
    }

    meter.setLevel (0.0f);
    EXPECT_LT (meter.level, 1.0e-4f);
    EXPECT_EQ (meter.peak, meter.level);
    EXPECT_EQ (meter.holdCounter, 50);

    // A higher level takes over the peak at once and restarts the hold.
    meter.setLevel (0.5f);
    meter.setLevel (0.7f);
    EXPECT_FLOAT_EQ (meter.peak, 0.7f);
    EXPECT_EQ (meter.holdCounter, 50);
}

namespace
{
// Bar k covers y 252 - 5k .. 254 - 5k in a 250-pixel meter; returns k for the bar's middle row,
// -1 for a gap's rows and -2 for an edge row.
int barAtRow (int y)
{
    const auto k = (254 - y) / 5;
    const auto top = 252 - 5 * k;
    if (y == top + 1)
        return k;
    if (y == top - 1 || y == top - 2)
        return -1;
    return -2;
}

struct MeterRender
{
    juce::Image image;
    float centreX;
};

MeterRender renderMeter (float startAngle, float endAngle, const std::vector<float>& levels)
{
    VUMeterCircle meter;
    meter.setSize (300, 250);
    meter.arcDiameter = 400.0f; // Ro 200, Ri 181
    meter.arcStartAngle = startAngle;
    meter.arcEndAngle = endAngle;
    meter.arcCentreY = 125.0f;
    for (auto level : levels)
        meter.setLevel (level);
    auto image = renderComponent (meter);
    return { image, meter.arcCentreX };
}
} // namespace

TEST (VUMeterCircleTest, LitBarsAndThePeakShowThroughTheBand)
{
    // Left-hand meters turn about their right edge, right-hand ones about their left.
    struct Case
    {
        float startAngle, endAngle, centreX, sign;
        float level;
        int lastFull, peakBar; // bars 1..lastFull lit (white up to 40, red above), then the yellow peak
    };
    const Case cases[] = {
        // 1.0: lit = 50 cbrt(0.51) = 39.95, the partial bar 40 is covered by the peak.
        { -1.975f, -2.6f, 300.0f, -1.0f, 1.0f, 39, 40 },
        { 1.975f, 2.6f, 0.0f, 1.0f, 1.0f, 39, 40 },
        // 1.5: lit = 45.73: bar 40 still white, 41..45 red, peak on bar 46.
        { -1.975f, -2.6f, 300.0f, -1.0f, 1.5f, 45, 46 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.startAngle) + " level " + juce::String (c.level));
        const auto [image, centreX] = renderMeter (c.startAngle, c.endAngle, { c.level });
        EXPECT_EQ (centreX, c.centreX);

        std::map<int, int> checkedBars;
        for (float angle = 0.75f; angle <= 1.95f; angle += 0.005f)
        {
            const auto theta = c.sign * angle;
            const auto pixel = [&] (float radius)
            {
                return juce::Point<int> ((int) std::floor (c.centreX + radius * std::sin (theta)),
                                         (int) std::floor (125.0f - radius * std::cos (theta)));
            };

            // Outside the band nothing is drawn.
            for (auto radius : { 176.0f, 205.0f })
            {
                const auto p = pixel (radius);
                if (image.getBounds().contains (p))
                {
                    ASSERT_EQ (image.getPixelAt (p.x, p.y).getAlpha(), 0) << p.toString();
                }
            }

            const auto p = pixel (190.5f);
            const auto k = barAtRow (p.y);
            if (! image.getBounds().contains (p) || k == -2)
                continue;

            const auto argb = image.getPixelAt (p.x, p.y).getARGB();
            juce::uint32 expected = 0xff000000; // a gap
            if (k >= 1)
            {
                expected = k <= c.lastFull ? (k <= 40 ? 0xffe6e6e6 : 0xffff0000)
                         : k == c.peakBar  ? 0xffffff00
                                           : (k <= 40 ? dimWhite : dimRed);
                ++checkedBars[k];
            }
            EXPECT_EQ (argb, expected) << p.toString() << " bar " << k;
        }
        // The sweep crosses every bar from 12 up to the top.
        for (int k = 12; k <= 50; ++k)
            EXPECT_GT (checkedBars[k], 0) << "bar " << k;
    }
}

TEST (VUMeterCircleTest, HeldPeakStaysAboveTheFallingLevel)
{
    // One full-scale update and 20 silent ones: the level has fallen, the peak bar is still bar 40.
    std::vector<float> levels { 1.0f };
    levels.resize (21, 0.0f);
    const auto rendered = renderMeter (-1.975f, -2.6f, levels);
    const auto& image = rendered.image; // a lambda may not capture a structured binding in C++17

    // level = 0.8^20 = 0.0115: lit = 50 cbrt(0.00587) = 9.03, so bars 1..9 lit and bar 10 not.
    const auto colourOfBar = [&] (int k)
    {
        const auto y = 253 - 5 * k;
        const auto x = (int) std::floor (300.0f - std::sqrt (190.5f * 190.5f - (125.0f - (float) y - 0.5f) * (125.0f - (float) y - 0.5f)));
        return image.getPixelAt (x, y).getARGB();
    };
    EXPECT_EQ (colourOfBar (9), 0xffe6e6e6u);
    EXPECT_EQ (colourOfBar (11), dimWhite);
    EXPECT_EQ (colourOfBar (40), 0xffffff00u);
    EXPECT_EQ (colourOfBar (39), dimWhite);
}

namespace
{
// The largest difference of one channel between two pictures of the same size.
int largestChannelDifference (const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()) });
        }
    return largest;
}

std::vector<float> repeated (std::vector<float> levels, float level, int updates)
{
    levels.insert (levels.end(), (size_t) updates, level);
    return levels;
}
} // namespace

// One infinite (or NaN) sample reaches the engine's peak: that update shows full scale, and the
// meter goes on with the finite peaks after it as one that saw a full-scale peak did, and ends as
// one that never saw it (the level fell back, the held peak ran out).
TEST (VUMeterCircleTest, APeakOfNoFiniteNumberShowsFullScaleOnceAndTheMeterRecovers)
{
    const float steady = 0.25f;
    for (const float odd : { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        SCOPED_TRACE (odd);
        const auto fullScale = renderMeter (-1.975f, -2.6f, { 1.0f }).image;
        EXPECT_EQ (largestChannelDifference (renderMeter (-1.975f, -2.6f, { odd }).image, fullScale), 0);

        // Ten updates on: falling from full scale, the peak held at full scale.
        const auto afterTen = repeated ({ odd }, steady, 10);
        EXPECT_EQ (largestChannelDifference (renderMeter (-1.975f, -2.6f, afterTen).image,
                                             renderMeter (-1.975f, -2.6f, repeated ({ 1.0f }, steady, 10)).image),
                   0);

        // A hundred on: as a meter that only ever saw the steady peak.
        VUMeterCircle meter;
        for (const auto level : repeated ({ odd }, steady, 100))
            meter.setLevel (level);
        EXPECT_NEAR (meter.level, steady, 1.0e-6f);
        EXPECT_NEAR (meter.peak, steady, 1.0e-6f);
        EXPECT_LE (largestChannelDifference (renderMeter (-1.975f, -2.6f, repeated ({ odd }, steady, 100)).image,
                                             renderMeter (-1.975f, -2.6f, { steady }).image),
                   1);
    }
}

// Its fields are public: a level or peak of no number paints an unlit column (no bar count is
// made of it), and an infinite one a full column.
TEST (VUMeterCircleTest, PaintsALevelOfNoNumberAsNothingAndAnInfiniteOneAsFull)
{
    const auto paintWith = [] (float level, float peak)
    {
        VUMeterCircle meter;
        meter.setSize (300, 250);
        meter.arcDiameter = 400.0f;
        meter.arcStartAngle = -1.975f;
        meter.arcEndAngle = -2.6f;
        meter.arcCentreY = 125.0f;
        meter.level = level;
        meter.peak = peak;
        return renderComponent (meter);
    };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ (largestChannelDifference (paintWith (nan, nan), paintWith (0.0f, 0.0f)), 0);
    EXPECT_EQ (largestChannelDifference (paintWith (infinity, infinity), paintWith (1.0e6f, 1.0e6f)), 0);
}

TEST (VUMeterCircleTest, UnsetBandShowsNothing)
{
    VUMeterCircle meter;
    meter.setSize (60, 50);
    meter.setLevel (1.0f);
    const auto image = renderComponent (meter);
    EXPECT_TRUE (isTransparent (image, image.getBounds()));
}

TEST (BulbTest, GreyDiscWithABlackRingInTheTopSquare)
{
    for (const int brightness : { 0, 128, 255 })
    {
        SCOPED_TRACE (brightness);
        Bulb bulb;
        bulb.setSize (20, 30);
        bulb.brightness = (juce::uint8) brightness;
        const auto image = renderComponent (bulb);

        const auto grey = juce::Colour ((juce::uint8) brightness, (juce::uint8) brightness, (juce::uint8) brightness);
        EXPECT_EQ (image.getPixelAt (10, 10), grey);
        EXPECT_EQ (image.getPixelAt (9, 9), grey);
        // Ring of 4 pixels centred on radius 8: radii 6..10 are black.
        for (const auto p : { juce::Point<int> (10, 1), juce::Point<int> (1, 10), juce::Point<int> (18, 10),
                              juce::Point<int> (10, 18) })
            EXPECT_EQ (image.getPixelAt (p.x, p.y).getARGB(), 0xff000000u) << p.toString();
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_TRUE (isTransparent (image, { 0, 20, 20, 10 }));
    }
}

/*
 * Tests resizeImage on four properties: a one-colour source keeps its exact colour and its pixel
 * format at any size, a null source or a zero width gives an invalid image, a hard grey edge rings
 * by at most a tenth of its step when shrunk or grown, and stored ARGB channels never exceed
 * alpha. Each source is 34 x 26.
 */
#include "framework/editor/ImageResizer.h"

#include <gtest/gtest.h>

namespace
{
juce::Image filled (juce::Image::PixelFormat format, int w, int h, juce::Colour colour)
{
    // The true clears the image first, so every pixel not set afterwards is transparent black.
    juce::Image image (format, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// A 34 x 26 face with a hard vertical edge between two mid greys, so both under- and overshoot show.
juce::Image edgeFace()
{
    // Columns 0 to 16 are dark grey and 17 to 33 light grey, all opaque, so the edge falls between
    // x = 16 and x = 17.
    juce::Image image (juce::Image::ARGB, 34, 26, true);
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 34; ++x)
            image.setPixelAt (x, y, x < 17 ? juce::Colour::greyLevel (0.25f) : juce::Colour::greyLevel (0.75f));
    return image;
}
} // namespace

TEST (ImageResizer, ConstantImageStaysExactlyConstantAtAnySize)
{
    struct Case { juce::Image::PixelFormat format; int w, h; };
    // Shrinking, growing, the same size, a single pixel and a very flat 100 x 3, across ARGB, RGB
    // and SingleChannel.
    const Case cases[] = { { juce::Image::ARGB, 14, 10 }, { juce::Image::ARGB, 68, 52 }, { juce::Image::RGB, 27, 21 },
                           { juce::Image::RGB, 1, 1 },   { juce::Image::SingleChannel, 100, 3 },
                           { juce::Image::ARGB, 34, 26 } };
    const auto colour = juce::Colour (0xff3a7bc8);

    for (const auto& c : cases)
    {
        const auto source = filled (c.format, 34, 26, colour);
        const auto result = resizeImage (source, c.w, c.h);
        ASSERT_TRUE (result.isValid());
        EXPECT_EQ (result.getFormat(), c.format);
        ASSERT_EQ (result.getWidth(), c.w);
        ASSERT_EQ (result.getHeight(), c.h);

        // Compared with the source's own pixel read back rather than with colour, since RGB and
        // SingleChannel images do not keep every channel as given.
        const auto expected = source.getPixelAt (0, 0);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                ASSERT_EQ (result.getPixelAt (x, y).getARGB(), expected.getARGB()) << c.w << "x" << c.h << " at " << x << "," << y;
    }
}

TEST (ImageResizer, NullImageGivesNullImage)
{
    EXPECT_FALSE (resizeImage (juce::Image(), 14, 10).isValid());
    // A zero width must give a null image even from a valid source.
    EXPECT_FALSE (resizeImage (filled (juce::Image::ARGB, 34, 26, juce::Colours::red), 0, 10).isValid());
}

TEST (ImageResizer, FaceShrinksAndGrowsWithoutRingingBeyondASmallBound)
{
    const auto face = edgeFace();
    const float low = juce::Colour::greyLevel (0.25f).getRed();
    const float high = juce::Colour::greyLevel (0.75f).getRed();
    // A windowed sinc rings a little at a hard edge; a tenth of the step is the most we accept.
    const float allowed = 0.1f * (high - low);

    for (const auto size : { juce::Point<int> { 14, 10 }, juce::Point<int> { 68, 52 } })
    {
        const auto result = resizeImage (face, size.x, size.y);
        ASSERT_EQ (result.getWidth(), size.x);

        // Start at opposite extremes so that the first pixel read sets both.
        float smallest = 255.0f, largest = 0.0f;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                const float red = result.getPixelAt (x, y).getRed();
                smallest = std::min (smallest, red);
                largest = std::max (largest, red);
                // Every source pixel is opaque, so the resize must not let any transparency into
                // the result.
                EXPECT_EQ (result.getPixelAt (x, y).getAlpha(), 255);
            }

        EXPECT_GE (smallest, low - allowed) << size.x;
        EXPECT_LE (largest, high + allowed) << size.x;
        // Far from the edge the levels are kept.
        EXPECT_NEAR (result.getPixelAt (0, size.y / 2).getRed(), low, 1.0f);
        EXPECT_NEAR (result.getPixelAt (size.x - 1, size.y / 2).getRed(), high, 1.0f);
    }
}

TEST (ImageResizer, PremultipliedColourNeverExceedsAlpha)
{
    // A 14 x 15 opaque white block at x 10 to 23, y 5 to 19 on transparent black, so growing
    // blends white into zero alpha along the block's border.
    juce::Image image (juce::Image::ARGB, 34, 26, true);
    for (int x = 10; x < 24; ++x)
        for (int y = 5; y < 20; ++y)
            image.setPixelAt (x, y, juce::Colours::white);

    const auto result = resizeImage (image, 68, 52);
    // Raw bitmap data gives the stored premultiplied values; getPixelAt would hand back
    // unpremultiplied colours, where this rule cannot be checked.
    const juce::Image::BitmapData data (result, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < 52; ++y)
        for (int x = 0; x < 68; ++x)
        {
            const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
            ASSERT_LE (p->getRed(), p->getAlpha());
            ASSERT_LE (p->getGreen(), p->getAlpha());
            ASSERT_LE (p->getBlue(), p->getAlpha());
        }
}

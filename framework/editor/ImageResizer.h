#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>
#include <vector>

// A high-quality resizer for packed 8-bit images: separable windowed-sinc (Lanczos) filtering,
// stretched by the shrink factor when shrinking so that it also band-limits. Every channel is
// filtered on its own; the weights of every output pixel sum to one, so flat areas stay exact.
class ImageResizer8
{
public:
    // The tuning set the editors pass, in their order. Only the first two shape this filter
    // (the low-pass corner as a fraction of Nyquist, and the window's half-length in taps); the
    // others are kept so a different filter may use them.
    struct Params
    {
        std::array<double, 11> values;
    };

    static constexpr Params editorParams { { 0.97946, 6.4262, 6.41341, 0.7372, 18, 4.76449, 7.56, 0.79285,
                                             1.94609, 0.46437, 24 } };

    explicit ImageResizer8 (const Params& params = editorParams);

    // srcScanline 0 means rows are packed (width * channels bytes); scale 0 derives the factor from
    // the sizes. Premultiplied 4-channel data keeps its colour channels at or below its alpha.
    void resizeImage (const uint8_t* src, int srcWidth, int srcHeight, int srcScanline,
                      uint8_t* dst, int dstWidth, int dstHeight, int channels, double scale) const;

private:
    struct Tap
    {
        int first = 0;
        std::vector<float> weights;
    };

    std::vector<Tap> makeTaps (int srcSize, int dstSize) const;

    double cornerFraction;
    double halfLength;
};

// Rescales an RGB, ARGB or single-channel image through packed buffers; anything else (or a
// null image) gives a null image.
juce::Image resizeImage (const juce::Image& source, int width, int height);

/*
 * Resizes packed 8-bit images with a separable windowed-sinc filter. makeTaps gives each output
 * column or row a first source index and a run of normalised weights. resizeImage applies the
 * column taps to each source row into a float buffer, then applies the row taps down that buffer,
 * rounding to bytes only at the end. The free resizeImage packs a juce::Image, resizes it with the
 * default parameters and unpacks the result into a new image of the same format.
 */
#include "framework/editor/ImageResizer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

double sinc (double x)
{
    // This is the normalised sinc: it is zero at every nonzero integer, and its value at 0 is set
    // to 1.
    return x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
}
} // namespace

ImageResizer8::ImageResizer8 (const Params& params)
    : cornerFraction (std::clamp (params.values[0], 0.5, 1.0)),
      halfLength (std::clamp (params.values[1] * 0.5, 2.0, 8.0))
{
}

std::vector<ImageResizer8::Tap> ImageResizer8::makeTaps (int srcSize, int dstSize) const
{
    const double ratio = (double) dstSize / (double) srcSize;
    // Shrinking stretches the kernel so its corner moves down to the new Nyquist frequency.
    const double stretch = ratio < 1.0 ? 1.0 / ratio : 1.0;
    // Example: shrinking 200 to 100 gives ratio 0.5 and stretch 2, so the corner becomes ≈ 0.490
    // and the support ≈ 6.43 source pixels.
    const double corner = cornerFraction / stretch;
    const double support = halfLength * stretch;

    std::vector<Tap> taps ((size_t) dstSize);

    for (int i = 0; i < dstSize; ++i)
    {
        // Maps the centre of output pixel i back into source coordinates. With ratio 0.5, i = 0
        // lands at 0.5, halfway between source pixels 0 and 1.
        const double centre = ((double) i + 0.5) / ratio - 0.5;
        // Only source pixels strictly inside centre ± support are used, since the window is zero
        // at the ends. For example, centre 0.5 and support 6.43 give first = −5 and last = 6.
        const int first = (int) std::floor (centre - support) + 1;
        const int last = (int) std::ceil (centre + support) - 1;

        std::vector<double> raw;
        double sum = 0.0;
        for (int s = first; s <= last; ++s)
        {
            const double x = (double) s - centre;
            const double window = sinc (x / support);
            const double w = corner * sinc (corner * x) * window;
            raw.push_back (w);
            sum += w;
        }

        // Fold taps that fall outside the image onto the edge pixels.
        auto& tap = taps[(size_t) i];
        // Taps left of 0 or right of srcSize − 1 are added onto the edge pixel, which is the same
        // as repeating that pixel outward.
        const int clampedFirst = std::max (first, 0);
        const int clampedLast = std::min (last, srcSize - 1);
        tap.first = clampedFirst;
        tap.weights.assign ((size_t) (clampedLast - clampedFirst + 1), 0.0f);

        std::vector<double> folded (tap.weights.size(), 0.0);
        for (int s = first; s <= last; ++s)
            folded[(size_t) (std::clamp (s, clampedFirst, clampedLast) - clampedFirst)] += raw[(size_t) (s - first)];

        for (size_t k = 0; k < folded.size(); ++k)
            tap.weights[k] = (float) (folded[k] / sum);
    }
    return taps;
}

void ImageResizer8::resizeImage (const uint8_t* src, int srcWidth, int srcHeight, int srcScanline,
                                 uint8_t* dst, int dstWidth, int dstHeight, int channels, double) const
{
    if (src == nullptr || dst == nullptr || srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0
        || channels <= 0)
        return;

    const int srcStride = srcScanline > 0 ? srcScanline : srcWidth * channels;
    const auto columns = makeTaps (srcWidth, dstWidth);
    const auto rows = makeTaps (srcHeight, dstHeight);

    // Horizontal pass into floats, one row of the source at a time.
    std::vector<float> middle ((size_t) srcHeight * (size_t) dstWidth * (size_t) channels);
    // middle holds srcHeight rows of dstWidth pixels as floats, so the vertical pass works on
    // unrounded values.
    for (int y = 0; y < srcHeight; ++y)
    {
        const uint8_t* in = src + (size_t) y * (size_t) srcStride;
        float* out = middle.data() + (size_t) y * (size_t) dstWidth * (size_t) channels;

        for (int x = 0; x < dstWidth; ++x)
        {
            const auto& tap = columns[(size_t) x];
            for (int c = 0; c < channels; ++c)
            {
                float sum = 0.0f;
                for (size_t k = 0; k < tap.weights.size(); ++k)
                    sum += tap.weights[k] * (float) in[((size_t) tap.first + k) * (size_t) channels + (size_t) c];
                out[(size_t) x * (size_t) channels + (size_t) c] = sum;
            }
        }
    }

    // Vertical pass into bytes.
    const int alphaIndex = juce::PixelARGB::indexA;
    std::vector<float> pixel ((size_t) channels);
    for (int y = 0; y < dstHeight; ++y)
    {
        const auto& tap = rows[(size_t) y];
        // Destination rows are always packed, at dstWidth × channels bytes each.
        uint8_t* out = dst + (size_t) y * (size_t) dstWidth * (size_t) channels;

        for (int x = 0; x < dstWidth; ++x)
        {
            for (int c = 0; c < channels; ++c)
            {
                float sum = 0.0f;
                for (size_t k = 0; k < tap.weights.size(); ++k)
                    sum += tap.weights[k]
                           * middle[(((size_t) tap.first + k) * (size_t) dstWidth + (size_t) x) * (size_t) channels
                                    + (size_t) c];
                // The negative sinc lobes can push a sum below 0 or above 255 beside sharp edges,
                // so the value is rounded and then clamped into a byte.
                pixel[(size_t) c] = std::clamp (std::round (sum), 0.0f, 255.0f);
            }

            // For 4-channel data, each colour channel is limited to alpha, so premultiplied pixels
            // keep colour ≤ alpha even where ringing has raised a colour.
            if (channels == 4)
                for (int c = 0; c < 4; ++c)
                    if (c != alphaIndex)
                        pixel[(size_t) c] = std::min (pixel[(size_t) c], pixel[(size_t) alphaIndex]);

            for (int c = 0; c < channels; ++c)
                out[(size_t) x * (size_t) channels + (size_t) c] = (uint8_t) pixel[(size_t) c];
        }
    }
}

juce::Image resizeImage (const juce::Image& source, int width, int height)
{
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    const auto format = source.getFormat();
    // Any other format gives 0 channels and so a null image.
    const int channels = format == juce::Image::ARGB ? 4 : format == juce::Image::RGB ? 3
                                                          : format == juce::Image::SingleChannel ? 1 : 0;
    if (channels == 0)
        return {};

    juce::Image result (format, width, height, true, juce::NativeImageType());

    const int srcWidth = source.getWidth();
    const int srcHeight = source.getHeight();
    std::vector<uint8_t> packedSource ((size_t) srcWidth * (size_t) srcHeight * (size_t) channels);
    std::vector<uint8_t> packedResult ((size_t) width * (size_t) height * (size_t) channels);

    {
        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < srcHeight; ++y)
            std::copy_n (in.getLinePointer (y), (size_t) srcWidth * (size_t) channels,
                         packedSource.data() + (size_t) y * (size_t) srcWidth * (size_t) channels);
    }

    // The scanline is passed as 0 because packedSource is packed.
    ImageResizer8().resizeImage (packedSource.data(), srcWidth, srcHeight, 0, packedResult.data(), width, height,
                                 channels, 0.0);

    {
        // Each BitmapData lives in its own block, so it is released before the next step and
        // before result is returned.
        juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            std::copy_n (packedResult.data() + (size_t) y * (size_t) width * (size_t) channels,
                         (size_t) width * (size_t) channels, out.getLinePointer (y));
    }
    return result;
}

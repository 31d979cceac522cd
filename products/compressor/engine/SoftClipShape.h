#pragma once
// The soft clipper's shape y = cbrt (tanh (u^3)), each of the three steps rounded to float as
// the float functions would. The steps are worked in double by short kernels, so each float
// result is the correctly rounded one (but for ties too close to settle in double): at least
// as close as the C library's float functions, at a fraction of their cost. The shape runs
// twice per stereo sample, so both channels go through it together in the two lanes of one
// SSE2 register where the target has them.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__) || defined(_M_X64)
    #include <emmintrin.h>
    #define NEMBRA_SHAPE_SSE2 1
#endif

namespace nembra::compressor::shape
{

inline double bitsToDouble (uint64_t b) noexcept
{
    double d;
    std::memcpy (&d, &b, sizeof d);
    return d;
}

inline uint64_t doubleToBits (double d) noexcept
{
    uint64_t b;
    std::memcpy (&b, &d, sizeof b);
    return b;
}

// Kernel constants shared by the scalar and the two-lane forms.
constexpr double log2e = 1.4426950408889634;
constexpr double ln2Hi = 6.93147180369123816490e-01;
constexpr double ln2Lo = 1.90821492927058770002e-10;
constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to a whole number
constexpr double tinyArgument = 0x1p-13;             // below: tanh a = a - a^3 / 3 to double precision
constexpr double saturatedArgument = 9.5;            // above: tanh rounds to 1 in float
constexpr uint32_t cbrtBias = 715094163u;            // high-word bias of the cube-root first guess
constexpr int halleySteps = 2;

// Taylor series of e^r for |r| <= ln2 / 2, to r^11 / 11! (relative error below 4e-13), in
// Estrin's grouping: pairs of terms first, so the chain of dependent steps stays short.
template <typename V, typename Mul, typename Add, typename Splat>
inline V expReducedWith (V r, Mul mul, Add add, Splat splat) noexcept
{
    const V r2 = mul (r, r);
    const V r4 = mul (r2, r2);
    const V r8 = mul (r4, r4);
    auto pair = [&] (double c0, double c1) { return add (splat (c0), mul (splat (c1), r)); };
    const V p01 = pair (1.0, 1.0), p23 = pair (0.5, 1.0 / 6.0), p45 = pair (1.0 / 24.0, 1.0 / 120.0),
            p67 = pair (1.0 / 720.0, 1.0 / 5040.0), p89 = pair (1.0 / 40320.0, 1.0 / 362880.0),
            pAB = pair (1.0 / 3628800.0, 1.0 / 39916800.0);
    const V low = add (add (p01, mul (p23, r2)), mul (add (p45, mul (p67, r2)), r4));
    const V high = add (p89, mul (pAB, r2));
    return add (low, mul (high, r8));
}

inline double expReduced (double r) noexcept
{
    return expReducedWith (
        r, [] (double a, double b) { return a * b; }, [] (double a, double b) { return a + b; }, [] (double c) { return c; });
}

// u^3: the product of three floats is exact to 72 bits; double keeps 53 of them.
inline float cube (float u) noexcept
{
    const double d = u;
    return static_cast<float> (d * d * d);
}

inline float tanh (float x) noexcept
{
    const double a = std::fabs (static_cast<double> (x));
    double t;
    if (a < tinyArgument)
        t = a - a * a * a * (1.0 / 3.0);
    else if (a > saturatedArgument)
        t = 1.0;
    else
    {
        const double shifted = 2.0 * a * log2e + roundingShift;
        const double n = shifted - roundingShift;
        const double r = (2.0 * a - n * ln2Hi) - n * ln2Lo;
        const double e = expReduced (r) * bitsToDouble (static_cast<uint64_t> (static_cast<int64_t> (n) + 1023) << 52);
        t = (e - 1.0) / (e + 1.0);
    }
    return static_cast<float> (std::signbit (x) ? -t : t);
}

inline float cbrt (float x) noexcept
{
    if (x == 0.0f || ! std::isfinite (x))
        return x;
    const double a = std::fabs (static_cast<double> (x));
    // A first guess from the exponent bits (a few per cent off), then Halley steps, each of
    // which cubes the relative error: 3e-2, 3e-5, 3e-14.
    const uint32_t high = static_cast<uint32_t> (doubleToBits (a) >> 32);
    double y = bitsToDouble (static_cast<uint64_t> (high / 3u + cbrtBias) << 32);
    for (int i = 0; i < halleySteps; ++i)
    {
        const double y3 = y * y * y;
        y = y * (y3 + 2.0 * a) / (2.0 * y3 + a);
    }
    return static_cast<float> (std::signbit (x) ? -y : y);
}

inline float softClip (float u) noexcept
{
    return shape::cbrt (shape::tanh (cube (u)));
}

// Both channels at once: the same steps, lane by lane, for finite u.
inline void softClipPair (float u0, float u1, float& y0, float& y1) noexcept
{
#if NEMBRA_SHAPE_SSE2
    const __m128d signMask = _mm_set1_pd (-0.0);
    const __m128d one = _mm_set1_pd (1.0);

    auto roundToFloat = [] (__m128d v) { return _mm_cvtps_pd (_mm_cvtpd_ps (v)); };

    __m128d u = _mm_set_pd (static_cast<double> (u1), static_cast<double> (u0));
    const __m128d p = roundToFloat (_mm_mul_pd (_mm_mul_pd (u, u), u)); // cube, keeps the sign

    // tanh of |p|, the sign put back at the end.
    const __m128d pSign = _mm_and_pd (p, signMask);
    const __m128d a = _mm_andnot_pd (signMask, p);
    const __m128d twoA = _mm_min_pd (_mm_add_pd (a, a), _mm_set1_pd (2.0 * saturatedArgument));
    const __m128d shifted = _mm_add_pd (_mm_mul_pd (twoA, _mm_set1_pd (log2e)), _mm_set1_pd (roundingShift));
    const __m128d n = _mm_sub_pd (shifted, _mm_set1_pd (roundingShift));
    const __m128d r = _mm_sub_pd (_mm_sub_pd (twoA, _mm_mul_pd (n, _mm_set1_pd (ln2Hi))), _mm_mul_pd (n, _mm_set1_pd (ln2Lo)));
    __m128d e = expReducedWith (
        r, [] (__m128d x, __m128d y) { return _mm_mul_pd (x, y); }, [] (__m128d x, __m128d y) { return _mm_add_pd (x, y); },
        [] (double c) { return _mm_set1_pd (c); });
    // 2^n: n sits in the low bits of `shifted`; the bits above it leave with the shift.
    const __m128i exponent = _mm_slli_epi64 (_mm_add_epi64 (_mm_castpd_si128 (shifted),
                                                            _mm_set1_epi64x (1023)),
                                             52);
    e = _mm_mul_pd (e, _mm_castsi128_pd (exponent));
    __m128d t = _mm_div_pd (_mm_sub_pd (e, one), _mm_add_pd (e, one));
    const __m128d series = _mm_sub_pd (a, _mm_mul_pd (_mm_mul_pd (_mm_mul_pd (a, a), a), _mm_set1_pd (1.0 / 3.0)));
    const __m128d isTiny = _mm_cmplt_pd (a, _mm_set1_pd (tinyArgument));
    const __m128d isSaturated = _mm_cmpgt_pd (a, _mm_set1_pd (saturatedArgument));
    t = _mm_or_pd (_mm_and_pd (isTiny, series), _mm_andnot_pd (isTiny, t));
    t = _mm_or_pd (_mm_and_pd (isSaturated, one), _mm_andnot_pd (isSaturated, t));
    t = roundToFloat (t); // |tanh|, 0..1

    // cbrt of t: the first guess from the high words, then the Halley steps.
    const __m128i highWords = _mm_srli_epi64 (_mm_castpd_si128 (t), 32);
    const __m128i thirds = _mm_srli_epi64 (_mm_mul_epu32 (highWords, _mm_set1_epi32 (static_cast<int> (0xAAAAAAABu))), 33);
    __m128d y = _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (thirds, _mm_set1_epi64x (cbrtBias)), 32));
    for (int i = 0; i < halleySteps; ++i)
    {
        const __m128d y3 = _mm_mul_pd (_mm_mul_pd (y, y), y);
        y = _mm_div_pd (_mm_mul_pd (y, _mm_add_pd (y3, _mm_add_pd (t, t))), _mm_add_pd (_mm_add_pd (y3, y3), t));
    }
    const __m128d isZero = _mm_cmpeq_pd (t, _mm_setzero_pd());
    y = _mm_andnot_pd (isZero, y);
    y = _mm_or_pd (y, pSign);

    const __m128 result = _mm_cvtpd_ps (y);
    y0 = _mm_cvtss_f32 (result);
    y1 = _mm_cvtss_f32 (_mm_shuffle_ps (result, result, 1));
#else
    y0 = softClip (u0);
    y1 = softClip (u1);
#endif
}

#if NEMBRA_SHAPE_SSE2
// Four values at once in float lanes (two stereo samples, or four mono ones): the same three
// steps, each a few units in the last place from the correctly rounded one, so the shape stays
// within 4e-7 of the chain above over its whole range. u^3 in float; tanh a = m / (m + 2) with
// m = e^2a - 1 worked from a short series of e^r - 1 that keeps small arguments exact; the cube
// root from the exponent-bit guess and two Halley steps, as above.
inline __m128 softClipQuad (__m128 u) noexcept
{
    const __m128 signMask = _mm_set1_ps (-0.0f);
    const __m128 sign = _mm_and_ps (u, signMask);
    const __m128 a = _mm_andnot_ps (signMask, u);
    const __m128 p = _mm_mul_ps (_mm_mul_ps (a, a), a);

    // e^x - 1 for x = 2p, x = n ln2 + r with |r| <= ln2 / 2; x is capped where tanh is 1 in float
    // (a NaN takes the cap as well, as in the double form).
    const __m128 x = _mm_min_ps (_mm_add_ps (p, p), _mm_set1_ps (static_cast<float> (2.0 * saturatedArgument)));
    const __m128 shift = _mm_set1_ps (12582912.0f); // 1.5 * 2^23
    const __m128 n = _mm_sub_ps (_mm_add_ps (_mm_mul_ps (x, _mm_set1_ps (1.44269504f)), shift), shift);
    const __m128 r = _mm_sub_ps (_mm_sub_ps (x, _mm_mul_ps (n, _mm_set1_ps (0.693359375f))),
                                 _mm_mul_ps (n, _mm_set1_ps (-2.12194440e-4f)));
    __m128 poly = _mm_set1_ps (1.0f / 5040.0f);
    for (float c : { 1.0f / 720.0f, 1.0f / 120.0f, 1.0f / 24.0f, 1.0f / 6.0f, 0.5f })
        poly = _mm_add_ps (_mm_mul_ps (poly, r), _mm_set1_ps (c));
    const __m128 m0 = _mm_add_ps (r, _mm_mul_ps (_mm_mul_ps (r, r), poly)); // e^r - 1
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (_mm_cvtps_epi32 (n), _mm_set1_epi32 (127)), 23));
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 m = _mm_add_ps (_mm_mul_ps (scale, m0), _mm_sub_ps (scale, one));
    __m128 t = _mm_div_ps (m, _mm_add_ps (m, _mm_set1_ps (2.0f))); // tanh, 0..1

    // Cube root of t: bits / 3 plus the float bias (worked in float, close enough for a guess).
    // Tiny values (from subnormal cubes) are scaled up by 2^96 first, so the guess holds.
    const __m128 isTiny = _mm_cmplt_ps (t, _mm_set1_ps (0x1p-64f));
    const __m128 t0 = t;
    t = _mm_or_ps (_mm_and_ps (isTiny, _mm_mul_ps (t0, _mm_set1_ps (0x1p96f))), _mm_andnot_ps (isTiny, t0));
    const __m128i thirds = _mm_cvttps_epi32 (_mm_mul_ps (_mm_cvtepi32_ps (_mm_castps_si128 (t)), _mm_set1_ps (1.0f / 3.0f)));
    __m128 y = _mm_castsi128_ps (_mm_add_epi32 (thirds, _mm_set1_epi32 (709958130)));
    for (int i = 0; i < halleySteps; ++i)
    {
        const __m128 y3 = _mm_mul_ps (_mm_mul_ps (y, y), y);
        y = _mm_div_ps (_mm_mul_ps (y, _mm_add_ps (y3, _mm_add_ps (t, t))), _mm_add_ps (_mm_add_ps (y3, y3), t));
    }
    y = _mm_or_ps (_mm_and_ps (isTiny, _mm_mul_ps (y, _mm_set1_ps (0x1p-32f))), _mm_andnot_ps (isTiny, y));
    y = _mm_andnot_ps (_mm_cmpeq_ps (t, _mm_setzero_ps()), y);
    return _mm_or_ps (y, sign);
}

// 2^x in four float lanes for |x| <= exp2QuadRange: x = n + f with n the nearest whole number,
// 2^f from its Taylor series to f^7 (truncation below 6e-9 for |f| <= 0.5) in float, then n
// added to the exponent bits. Within one unit in the last place of the library's exp2f (equal
// to it for most arguments). Outside the range the caller takes the library function.
constexpr float exp2QuadRange = 125.0f;

inline __m128 exp2Quad (__m128 x) noexcept
{
    const __m128i n = _mm_cvtps_epi32 (x);
    const __m128 f = _mm_sub_ps (x, _mm_cvtepi32_ps (n)); // exact
    __m128 p = _mm_set1_ps (1.525273380e-05f);
    for (float c : { 1.540353039e-04f, 1.333355815e-03f, 9.618129108e-03f, 5.550410866e-02f, 2.402265070e-01f, 6.931471806e-01f,
                     1.0f })
        p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (c)); // ln2^k / k!, highest power first
    return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (p), _mm_slli_epi32 (n, 23)));
}
#endif

} // namespace nembra::compressor::shape

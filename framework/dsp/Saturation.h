#pragma once
// The saturating curve of the feedback paths: the (3,2) Padé form of tanh,
//     y (y^2 + 27) / (9 y^2 + 27)
// slope 1 at 0, exactly 1 at y = 3, tending to y / 9 for large y. For float and for StereoPair (each
// channel gets the float form's bits).
//
// Two evaluation orders are in use, and they round differently: for about a quarter of all inputs
// the results are one or two units in the last place apart. An engine's output is fixed by the order
// it was made with, so each keeps its own:
//   SaturationOrder::divideThenScale   (y y + 27) / (y y 9 + 27) * y     the delay's feedback stage
//   SaturationOrder::scaleThenDivide   y (y y + 27) / (9 (y y) + 27)     the chorus's feedback
// (9 (y y) and (y y) 9 are the same product: only where y multiplies matters.)

#include <type_traits>

#include "framework/dsp/StereoPair.h"

namespace nembra::dsp
{
enum class SaturationOrder
{
    divideThenScale,
    scaleThenDivide,
};

namespace detail
{
template <typename Value>
Value allLanes (float x) noexcept
{
    if constexpr (std::is_same_v<Value, float>)
        return x;
    else
        return Value::both (x);
}
} // namespace detail

template <SaturationOrder order, typename Value>
inline Value padeSaturate (Value y) noexcept
{
    const Value square = y * y;
    const Value numerator = square + detail::allLanes<Value> (27.0f);
    const Value denominator = square * detail::allLanes<Value> (9.0f) + detail::allLanes<Value> (27.0f);
    if constexpr (order == SaturationOrder::divideThenScale)
        return numerator / denominator * y;
    else
        return y * numerator / denominator;
}
} // namespace nembra::dsp

#include "products/crusher/engine/FirTable.h"

#include <cmath>

namespace nembra::crusher
{

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // sin (pi * num / den) with exact zeros where num / den is a whole number, so the
    // top row is a clean impulse and the other rows have true zero crossings.
    double sinPiRatio (int64_t num, int64_t den)
    {
        if (num % den == 0)
            return 0.0;
        return std::sin (pi * (static_cast<double> (num) / static_cast<double> (den)));
    }
} // namespace

FirTable::FirTable()
{
    constexpr int64_t lastRow = numRows - 1;

    for (int32_t k = 0; k < numRows; ++k)
    {
        const double fc = static_cast<double> (k) / static_cast<double> (lastRow);

        for (int32_t j = 0; j < numTaps; ++j)
        {
            const int32_t m = j - centreTap;
            const double window = 0.54 - 0.46 * std::cos (2.0 * pi * j / 62.0);
            const double sinc = m == 0 ? fc
                                       : sinPiRatio (static_cast<int64_t> (k) * m, lastRow) / (pi * m);
            coefficients[k][stride - 1 - j] = static_cast<float> (m == 0 ? sinc : window * sinc);
        }

        coefficients[k][0] = 0.0f;
    }
}

const FirTable& firTable()
{
    static const FirTable table;
    return table;
}

} // namespace nembra::crusher

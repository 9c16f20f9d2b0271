#pragma once

#include <cmath>

// The whole number a progress bar shows for a percentage: the nearest one,
// halves to the even neighbour (the default rounding mode), so 2/3 shows 67.
inline int ProgressValue(double percent)
{
    return static_cast<int>(std::nearbyint(percent));
}

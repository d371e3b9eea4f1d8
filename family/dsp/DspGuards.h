#pragma once

#include <cmath>

namespace family
{
    // True when every argument is a finite number. Filter and envelope states are checked once
    // per block with this, so that a NaN or Inf from the host cannot stay in a recursion.
    template <typename... T>
    inline bool allFinite (T... values) noexcept
    {
        return (std::isfinite (values) && ...);
    }
}

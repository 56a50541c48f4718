#pragma once

#include <algorithm>

namespace selvane::vt
{

/** The bounds of a numeric parameter in its own unit. Writers that limit a value (OSC control,
    the page) hold it to them with clamp, so that every writer limits alike. */
struct ParameterRange
{
    float min;
    float max;

    /** Below min gives min, above max gives max, anything else stays (std::clamp's tests). */
    constexpr float clamp(float value) const { return std::clamp(value, min, max); }
};

} // namespace selvane::vt

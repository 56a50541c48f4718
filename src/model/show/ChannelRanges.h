#pragma once

// The ranges of the channel parameters that writers limit, with the channel faders' range.
// The bounds are single-precision floats (0.1 is the float nearest to 0.1).

#include "model/vt/ParameterRange.h"

namespace selvane::vt::ranges
{

/** A channel fader, in dB: a gain set from a 0 .. 1 control spans it. Channel gains
    themselves are stored unclamped. */
inline constexpr ParameterRange channelFaderGain{-96.0f, 24.0f};

/** An EQ band's gain and the EQ's overall gain, in dB. */
inline constexpr ParameterRange eqGain{-24.0f, 24.0f};
inline constexpr ParameterRange eqFrequency{20.0f, 20000.0f};
inline constexpr ParameterRange eqQ{0.1f, 10.0f};

/** Compressor and expander. */
inline constexpr ParameterRange dynamicsThreshold{-60.0f, 0.0f};
inline constexpr ParameterRange dynamicsRatio{1.0f, 20.0f};
inline constexpr ParameterRange dynamicsKnee{0.0f, 40.0f};
inline constexpr ParameterRange dynamicsAttack{0.0f, 200.0f};
inline constexpr ParameterRange dynamicsRelease{0.0f, 200.0f};
/** The dynamics' make-up gain, in dB. */
inline constexpr ParameterRange dynamicsMakeup{0.0f, 24.0f};

} // namespace selvane::vt::ranges

#pragma once

// Channel counts come from show files, the page, OSC and the Core. A count outside 0 to 512 would
// make the channel collections loop for ever (negative) or fill memory (huge), so every place
// that takes one from outside refuses such a count: it logs an ERROR and changes nothing.

#include "model/Counting.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace selvane::vt
{

/** The most input or output channels a show has. */
inline constexpr int maxChannelCount = 512;

/** The count when it lies within 0 to maxChannelCount; otherwise logs an ERROR naming `what`
    ("input channel", "output channel") and `where`, and answers empty. */
std::optional<Count<maxChannelCount>> checkedChannelCount(long long count, const char* what,
                                                          const char* where);

} // namespace selvane::vt

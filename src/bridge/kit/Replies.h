#pragma once

// The JSON texts that native functions answer with; the page parses them. The spacing (one
// blank on each side of a colon) is what the page has always been given.

#include <juce_core/juce_core.h>

namespace selvane::web::replies
{

/** {"status" : "success"} */
juce::String success();
/** {"status" : "success", "message" : "<message>"} */
juce::String success(const juce::String& message);
/** {"status" : "error"} */
juce::String error();
/** {"status" : "error", "message" : "<message>"} */
juce::String error(const juce::String& message);
/** {"status" : "timeout"}: a Core request that expired. */
juce::String timeout();

} // namespace selvane::web::replies

#pragma once

// The options of a translation target, read once from the translation's "properties" JSON
// text when its function is made, and the argument cursor the translation functions share.

#include "osc/Action.h"

#include <juce_osc/juce_osc.h>

#include <optional>

namespace selvane::osc
{

/** The accepted options; each is empty when the key is missing or its value is not accepted.
    Unreadable text (not JSON, not an object, nested deeper than an options object can be)
    gives no options at all. Nothing is reported. */
struct TranslationOptions
{
    /** "channel": a JSON integer of at least 1. */
    std::optional<int> channel;
    /** "band": a JSON integer from 1 to 8. */
    std::optional<int> band;
    /** "property": a JSON text, in lower case. */
    std::optional<juce::String> property;
    /** "min" and "max": any finite JSON number. */
    std::optional<float> min;
    std::optional<float> max;
    /** "source": a JSON integer of at least 1. */
    std::optional<int> source;

    static TranslationOptions parse(const juce::String& json);
};

/** Reads a message's arguments from the front, the way translation functions take them. */
class ArgumentCursor
{
public:
    explicit ArgumentCursor(const juce::OSCMessage& messageToRead)
        : message(messageToRead)
    {
    }

    /** Takes a target: int32 as it is, float32 truncated toward zero, a string as a name.
        Empty for any other type, a float that is not finite or beyond int, or no argument. */
    std::optional<Target> takeTarget();
    /** Takes a whole number: int32 as it is, float32 truncated toward zero. */
    std::optional<int> takeWholeNumber();
    /** Reads `count` values from the current position without taking them: float32 as it
        is, int32 converted. Empty when fewer are left, one has another type or one is not
        finite. */
    bool peekValues(float* values, int count) const;
    /** True when the argument `offset` places after the current one is the text "prop". */
    bool isPropAt(int offset) const;

private:
    const juce::OSCMessage& message;
    int next = 0;
};

} // namespace selvane::osc

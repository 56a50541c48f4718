#pragma once

// JSON between the native side and the page. Values going out are written by our own writer, not
// JUCE's: JUCE writes an undefined var as "undefined", a BEL character as "\a" and other
// non-JSON forms, any of which would make the page's parser throw away a whole message. Values
// coming in are page input: nesting is bounded before JUCE's recursive parser sees them, and
// numbers that are not finite are refused.

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <string_view>

namespace selvane::web
{

struct JsonText
{
    std::string text;
    /** Values that have no JSON form (non-finite numbers, undefined, methods, binary data, objects
        nested too deep) were written as null; the caller says so in the log. */
    int replacedValues = 0;
};

/** Compact JSON of a var. Strings are written as UTF-8 with the escapes JSON requires. */
JsonText writeJson(const juce::var& value);

/** Deepest nesting of arrays and objects in a JSON text (brackets inside strings do not count). */
int jsonNestingDepth(std::string_view text);

/** The deepest nesting accepted from the page. */
inline constexpr int maxJsonNesting = 128;

/** True when no number in the value (arrays and objects included) is infinite or NaN. */
bool isFiniteDeep(const juce::var& value);

/** Parses page JSON: valid UTF-8, nesting at most maxJsonNesting, JUCE's parser, no
    non-finite numbers. Nothing, with the reason in `error`, otherwise. */
std::optional<juce::var> parsePageJson(std::string_view text, juce::String& error);

} // namespace selvane::web

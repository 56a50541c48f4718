#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <optional>
#include <variant>

namespace selvane::Helpers
{

/** The one test for names that become file names: not empty after trimming, none of
    < > : " / \ | ? *, not a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, compared
    whole and in any case), not ending in ".", and not beginning with "~" (a path from a home
    folder). Names from the page, OSC or the Core pass here before they become paths. */
bool isValidFileName(const juce::String& name);

/** The file or folder called `name` directly inside `folder`, for a name from outside (a file
    or folder found on disk, an archive entry, the Core, OSC, the page); every path made from
    such a name is made here. No value when the path would not be a plain child of the folder:
    an empty name, "." or "..", a name holding a slash or a backslash, or one beginning with "~"
    (juce::File reads that as a home folder), or the empty folder (juce::File().getChildFile (x)
    is "/x").
    Other characters are kept: a name on disk that no user could type still stays inside. */
std::optional<juce::File> joinToFolder(const juce::File& folder, const juce::String& name);

/** The text's UTF-8 bytes in a zlib stream (RFC 1950, default level and window), as Base64. */
juce::String compressToBase64(const juce::String& text);

/** The most text that decompressFromBase64 gives out; more is refused as a compression bomb. */
constexpr std::size_t maxDecompressedBytes = 64 * 1024 * 1024;

/** The reverse of compressToBase64. Text that is not Base64, a stream that inflates beyond
    `maxBytes`, or bytes that are not strict UTF-8 without NUL bytes give an empty string (the
    last two with an ERROR line). Damaged compressed data gives what could be decompressed. */
juce::String decompressFromBase64(const juce::String& base64, std::size_t maxBytes = maxDecompressedBytes);

/** Decimal digits with an optional leading "-" (when allowed); no value when out of int range.
    An empty text and a lone "-" give 0. */
std::optional<int> parseInt(const juce::String& text, bool allowNegative);

/** Decimal digits with one "." or "," (not first or last) and an optional leading "-" (when
    allowed, never "-."); no value when out of float range. */
std::optional<float> parseFloat(const juce::String& text, bool allowNegative);

/** The int when the text is one (negatives allowed), else the text. */
std::variant<int, juce::String> parseIntOrString(const juce::String& text);

/** The first three dot-separated parts, each cut to 6 characters, without trailing dots. */
juce::String normaliseVersionString(const juce::String& text);

/** major * 10000 + minor * 100 + patch; missing or non-numeric parts count as 0. */
int parseVersionNumber(const juce::String& text);

/** Six hexadecimal digits, with a leading "#" when `withPoundSign`. */
bool isColourString(const juce::String& text, bool withPoundSign);

/** An opaque colour from six hexadecimal digits (anything else is a contract failure). */
juce::Colour colourFromRgbString(const juce::String& rgbStringWithoutPound);

/** The colour of "#RRGGBB" or "RRGGBB", else no value. */
std::optional<juce::Colour> parseColour(const juce::String& text);

/** Lines of 16 bytes: offset, the bytes in hexadecimal and as characters. */
juce::String hexDump(const void* data, std::size_t size, int indent);

} // namespace selvane::Helpers

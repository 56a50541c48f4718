#pragma once

// Strict UTF-8 checks for bytes that come from outside (the network, files): JUCE's own
// conversions trust their input and may read past the end of a malformed sequence.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace selvane
{

/** Length of the UTF-8 sequence that starts at text[i], or 0 when it is not a valid one
    (overlong forms, surrogates and values above U+10FFFF are not valid). */
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

/** True when every byte belongs to a valid UTF-8 sequence. NUL bytes are valid here. */
bool isValidUtf8(std::string_view text);

/** The text of `size` bytes of UTF-8 without NUL bytes; nothing when they are not that. */
std::optional<juce::String> stringFromUtf8(const void* data, std::size_t size);

} // namespace selvane

/*
 * Checks bytes against strict UTF-8 before JUCE converts them. One function measures a single
 * sequence, the validity check steps through the text by those lengths, and the conversion accepts
 * only text that passes.
 */
#include "common/text/Utf8.h"

#include <limits>

namespace selvane
{

// `i` must be below text.size(), as the lead byte is read without a check.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const auto lead = byte(i);
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    // 0xC0 and 0xC1 could only start overlong forms, so they fall through to 0, as do stray
    // continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    }
    else
        return 0;

    // Tested before any later byte is read: a three-byte lead with only one byte after it gives 0.
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto length = utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::optional<juce::String> stringFromUtf8(const void* data, std::size_t size)
{
    // Returns before `data` is used, so it may be null when the size is 0.
    if (size == 0)
        return juce::String();
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return std::nullopt;
    const std::string_view text(static_cast<const char*>(data), size);
    // NUL passes the UTF-8 check but would end a juce::String early, so it is refused separately.
    if (text.find('\0') != std::string_view::npos || !isValidUtf8(text))
        return std::nullopt;
    return juce::String::fromUTF8(text.data(), static_cast<int>(size));
}

} // namespace selvane

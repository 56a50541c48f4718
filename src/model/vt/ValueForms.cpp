/*
 * Turns uuids, colours and runs of floats into text and back, and reads finite numbers out of
 * vars. The number checks build on each other: fromNumbersText passes each piece to
 * tryFiniteFloat, which narrows what tryFiniteDouble accepts. Colour and number readers report
 * unreadable input through their result.
 */
#include "model/vt/ValueForms.h"

#include <cfloat>
#include <locale>
#include <sstream>

namespace selvane::vt
{

juce::String toUuidText(const juce::Uuid& uuid)
{
    return uuid.toString();
}

juce::Uuid toUuid(const juce::var& value)
{
    return juce::Uuid(value.toString());
}

juce::String toColourText(juce::Colour colour)
{
    return juce::String::formatted("#%02X%02X%02X", colour.getRed(), colour.getGreen(), colour.getBlue());
}

std::optional<juce::Colour> fromColourText(const juce::String& text)
{
    const auto digits = text.removeCharacters("#");
    // getHexValue32 skips characters that are not hexadecimal, so length and digits are checked
    // first; "#FF8000" then gives 0xffff8000.
    if (digits.length() != 6 || !digits.containsOnly("0123456789ABCDEFabcdef"))
        return std::nullopt;
    return juce::Colour(
        static_cast<juce::uint32>(0xff000000u | static_cast<juce::uint32>(digits.getHexValue32())));
}

juce::String toNumbersText(const float* values, std::size_t count)
{
    std::ostringstream stream;
    // Keeps "." as the decimal point whatever the global locale is.
    stream.imbue(std::locale::classic());
    for (std::size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            stream << ' ';
        stream << static_cast<double>(values[i]);
    }
    return juce::String(stream.str());
}

namespace
{
bool isSeparator(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

bool fromNumbersText(const juce::var& value, float* values, std::size_t count)
{
    if (!value.isString())
        return false;
    const auto text = value.toString();

    // Separators plus one: "1 2 3" has 3 pieces, and an empty text still has 1, which reads as 0.
    std::size_t pieces = 1;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (isSeparator(*p))
            ++pieces;
    if (pieces != count)
        return false;

    auto start = text.getCharPointer();
    for (std::size_t i = 0; i < count; ++i)
    {
        auto end = start;
        while (!end.isEmpty() && !isSeparator(*end))
            ++end;
        // A failure here leaves the earlier numbers already written to values, so a caller must
        // not use the array after false.
        const auto number = tryFiniteFloat(juce::String(start, end).getDoubleValue());
        if (!number)
            return false;
        values[i] = *number;
        // Steps over exactly one separator but stays on the terminator, so the pointer never runs
        // past the text.
        start = end.isEmpty() ? end : end + 1;
    }
    return true;
}

std::optional<double> tryFiniteDouble(const juce::var& value)
{
    const auto number = static_cast<double>(value);
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<float> tryFiniteFloat(const juce::var& value)
{
    const auto number = tryFiniteDouble(value);
    // Checked before the cast, because narrowing a double beyond float range is undefined: 1e39 is
    // finite as a double but refused here.
    if (!number || std::abs(*number) > static_cast<double>(FLT_MAX))
        return std::nullopt;
    return static_cast<float>(*number);
}

} // namespace selvane::vt

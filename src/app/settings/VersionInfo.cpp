/*
 * Supplies the program's version and build date as display text, from constants and the compiler's
 * date.
 */
#include "app/settings/VersionInfo.h"

namespace selvane
{

juce::String VersionInfo::toString() const
{
    if (text != nullptr)
        return juce::String::fromUTF8(text);
    // Unpacks one byte each for minor and patch: 0x010102 with build 3066 gives "1.1.2 (3066)".
    return juce::String::formatted("%d.%d.%d (%d)", static_cast<int>(packedVersion >> 16),
                                   static_cast<int>((packedVersion >> 8) & 0xFF),
                                   static_cast<int>(packedVersion & 0xFF), static_cast<int>(buildNumber));
}

VersionInfo getVersionInfo()
{
    // The text is what toString() shows, so a new version must change both the numbers and the
    // text.
    return {0x010102, 3066, "v1.1.2 (3066)"};
}

juce::String formatBuildDate(const juce::String& compilerDate)
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a space.
    const auto parts = juce::StringArray::fromTokens(compilerDate, " ", "");
    // The padded "Mar  7 2026" splits into four parts, one of them empty; dropping it leaves
    // month, day and year.
    juce::StringArray fields;
    for (const auto& part : parts)
        if (part.isNotEmpty())
            fields.add(part);
    static const juce::StringArray months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (fields.size() != 3 || !months.contains(fields[0]) || !fields[1].containsOnly("0123456789") ||
        !fields[2].containsOnly("0123456789") || fields[2].length() != 4)
        return {};
    const auto day = fields[1].getIntValue();
    if (day < 1 || day > 31)
        return {};
    return juce::String(day) + " " + fields[0] + " " + fields[2];
}

juce::String getBuildDate()
{
    // The date is fixed when this source is compiled; a build that reuses its object keeps the
    // earlier day.
    return formatBuildDate(__DATE__);
}

} // namespace selvane

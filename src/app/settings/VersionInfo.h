#pragma once

// The application's version record: shown in the log's version line and handed to the page.

#include <juce_core/juce_core.h>

#include <cstdint>

namespace selvane
{

struct VersionInfo
{
    /** major << 16 | minor << 8 | patch */
    std::uint32_t packedVersion = 0;
    std::int32_t buildNumber = 0;
    /** A ready-made display text; may be null. */
    const char* text = nullptr;

    /** The text when set, else "major.minor.patch (build)". */
    juce::String toString() const;
};

VersionInfo getVersionInfo();

/** The day the program was compiled, "7 Mar 2026" (day without padding). */
juce::String getBuildDate();
/** The same from a compiler date text such as "Mar  7 2026"; empty when it does not parse. */
juce::String formatBuildDate(const juce::String& compilerDate);

} // namespace selvane

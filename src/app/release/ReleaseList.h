#pragma once

// The release list that the release service answers, that the settings cache and that the page
// reads as "releases.json": what is accepted, what is kept and how it is written.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace selvane
{

struct ReleaseVersion
{
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;

    /** Exactly three fields separated by "."; each field reads its leading integer (0 without
        digits), so "1.2.3-rc1" is 1.2.3 and "v1.2.3" is 0.2.3. */
    static std::optional<ReleaseVersion> fromString(const juce::String& text);
    juce::String toString() const;

    friend auto operator<=>(const ReleaseVersion&, const ReleaseVersion&) = default;
};

struct ChangelogEntry
{
    juce::String text;
    juce::String type;

    /** An object whose "text" and "type" are both strings, else nothing. */
    static std::optional<ChangelogEntry> fromVar(const juce::var& value);
    juce::var toVar() const;

    bool operator==(const ChangelogEntry&) const = default;
};

struct ReleaseInfo
{
    ReleaseVersion version;
    juce::String status;
    juce::String date;
    juce::String url;
    std::optional<juce::String> description;
    std::optional<std::vector<ChangelogEntry>> changelog;

    /** An object with "version", "status", "date" and "url" and a version that reads, else
        nothing. Other keys are dropped. */
    static std::optional<ReleaseInfo> fromVar(const juce::var& value);

    /** Always carries "url", also an empty one: the page refuses a list with an element that
        lacks it, and the cache would drop such a release at the next start. */
    juce::var toVar() const;
};

/** Nesting deeper than this is refused before parsing: the parser recurses once per level and
    the text comes from outside. */
inline constexpr int maxReleaseListNesting = 32;

/** The kept releases, newest first, or nothing when the text is not a JSON array. */
std::optional<std::vector<ReleaseInfo>> parseReleases(const juce::String& text);

/** The list as JSON in the framework's multi-line layout; "[]" when empty. */
juce::String releasesToJson(const std::vector<ReleaseInfo>& releases);

} // namespace selvane

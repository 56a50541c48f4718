/*
 * Turns release JSON into records and back. parseReleases checks the nesting, parses the text and
 * gives each array element to ReleaseInfo::fromVar, which in turn uses the version and changelog
 * readers. An element that does not fit is dropped alone, while a text that is no array fails as a
 * whole. The toVar methods write the same keys that the fromVar methods read, so a written list
 * can be read back.
 */
#include "app/release/ReleaseList.h"

#include "webhost/server/PageJson.h"

#include <algorithm>

namespace selvane
{

std::optional<ReleaseVersion> ReleaseVersion::fromString(const juce::String& text)
{
    const auto fields = juce::StringArray::fromTokens(text, ".", "");
    if (fields.size() != 3)
        return std::nullopt;
    return ReleaseVersion{fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue()};
}

juce::String ReleaseVersion::toString() const
{
    return juce::String(major) + "." + juce::String(minor) + "." + juce::String(patch);
}

std::optional<ChangelogEntry> ChangelogEntry::fromVar(const juce::var& value)
{
    // A missing key yields a void value, which is not a string, so absence and a wrong type are
    // refused alike.
    if (!value.isObject() || !value["text"].isString() || !value["type"].isString())
        return std::nullopt;
    return ChangelogEntry{value["text"].toString(), value["type"].toString()};
}

juce::var ChangelogEntry::toVar() const
{
    // The returned var holds a counted reference to the object and frees it with the last one, so
    // there is no delete.
    auto* object = new juce::DynamicObject();
    object->setProperty("text", text);
    object->setProperty("type", type);
    return juce::var(object);
}

std::optional<ReleaseInfo> ReleaseInfo::fromVar(const juce::var& value)
{
    auto* object = value.getDynamicObject();
    if (object == nullptr || value.isArray())
        return std::nullopt;
    // Presence is tested here, not type: a number under "status" is kept as its text.
    for (const auto* key : {"version", "status", "date", "url"})
        if (!object->hasProperty(key))
            return std::nullopt;

    const auto version = ReleaseVersion::fromString(object->getProperty("version").toString());
    if (!version)
        return std::nullopt;

    ReleaseInfo release;
    release.version = *version;
    release.status = object->getProperty("status").toString();
    release.date = object->getProperty("date").toString();
    release.url = object->getProperty("url").toString();
    // Stays unset when the key is absent, which differs from an empty text: toVar writes the key
    // only when a value is set.
    if (object->hasProperty("description"))
        release.description = object->getProperty("description").toString();
    // Anything but an array leaves the changelog unset. An array whose entries are all unusable
    // gives an empty list, which toVar writes as an empty array.
    if (const auto& changelog = object->getProperty("changelog"); changelog.isArray())
    {
        std::vector<ChangelogEntry> entries;
        for (const auto& element : *changelog.getArray())
            if (auto entry = ChangelogEntry::fromVar(element))
                entries.push_back(std::move(*entry));
        release.changelog = std::move(entries);
    }
    return release;
}

juce::var ReleaseInfo::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty("version", version.toString());
    object->setProperty("status", status);
    object->setProperty("date", date);
    if (description)
        object->setProperty("description", *description);
    if (changelog)
    {
        juce::Array<juce::var> entries;
        for (const auto& entry : *changelog)
            entries.add(entry.toVar());
        object->setProperty("changelog", entries);
    }
    object->setProperty("url", url);
    return juce::var(object);
}

std::optional<std::vector<ReleaseInfo>> parseReleases(const juce::String& text)
{
    if (web::jsonNestingDepth(text.toStdString()) > maxReleaseListNesting)
        return std::nullopt;

    juce::var parsed;
    if (juce::JSON::parse(text, parsed).failed() || !parsed.isArray())
        return std::nullopt;

    std::vector<ReleaseInfo> releases;
    for (const auto& element : *parsed.getArray())
        if (auto release = ReleaseInfo::fromVar(element))
            releases.push_back(std::move(*release));

    // Swapping a and b in the comparison sorts downwards. Fields compare as numbers, major first,
    // so 1.10.0 comes before 1.9.0; equal versions have no fixed order.
    std::sort(releases.begin(), releases.end(),
              [](const ReleaseInfo& a, const ReleaseInfo& b) { return b.version < a.version; });
    return releases;
}

juce::String releasesToJson(const std::vector<ReleaseInfo>& releases)
{
    juce::Array<juce::var> elements;
    for (const auto& release : releases)
        elements.add(release.toVar());
    return juce::JSON::toString(juce::var(elements), false, 15);
}

} // namespace selvane

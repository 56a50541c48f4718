/*
 * Keeps the recent list in two forms: path lines in the settings and entries with show names in
 * memory. The constructor turns lines into entries; a successful add changes the entries and
 * writes all lines anew from them. A stored path that never became an entry therefore disappears
 * with the next successful add.
 */
#include "show/recent/RecentlyOpenedShows.h"

#include "model/vocabulary/Ids.h"
#include "show/local/LocalShow.h"
#include "snapshots/file/SnapshotDocument.h"

namespace selvane
{

RecentlyOpenedShows::RecentlyOpenedShows(juce::PropertiesFile& settingsToUse)
    : settings(&settingsToUse)
{
    auto lines = juce::StringArray::fromLines(settings->getValue(ids::recentlyOpenedShows.toString(), {}));
    // The settings are touched only when a line was dropped.
    if (removeMissingFiles(lines))
        settings->setValue(ids::recentlyOpenedShows.toString(), lines.joinIntoString("\n"));

    for (const auto& line : lines)
        if (const auto name = readShowName(juce::File(line)))
            entries.push_back({line, *name});
}

void RecentlyOpenedShows::add(const juce::File& file)
{
    const auto path = file.getFullPathName();
    std::erase_if(entries, [&](const Entry& entry) { return entry.path == path; });

    const auto name = readShowName(file);
    if (!name.has_value())
        return;

    entries.insert(entries.begin(), {path, *name});
    // One add puts in one entry, so a full list grows from ten to eleven and loses its last, the
    // oldest.
    if (entries.size() > maxEntries)
        entries.resize(maxEntries);
    store();

    listeners.call([](Listener& listener) { listener.recentlyOpenedShowsChanged(); });
}

void RecentlyOpenedShows::store()
{
    juce::StringArray paths;
    // Lines keep the order of the entries, newest first, so the next start restores the order
    // without storing dates.
    for (const auto& entry : entries)
        paths.add(entry.path);
    settings->setValue(ids::recentlyOpenedShows.toString(), paths.joinIntoString("\n"));
}

std::optional<juce::String> RecentlyOpenedShows::readShowName(const juce::File& file)
{
    // Read within bounds: anything but a regular file (a pipe) is refused unread.
    juce::String fault;
    const auto root = snapshots::readXmlFile(file, true, fault);
    if (root == nullptr || !root->hasTagName(LocalShow::getRootTagName()) || !root->hasAttribute("name"))
        return std::nullopt;
    return root->getStringAttribute("name");
}

bool RecentlyOpenedShows::removeMissingFiles(juce::StringArray& lines)
{
    auto removed = false;
    // Counts down because remove shifts the later lines forward; going up, the line after a
    // removed one would be skipped.
    for (int i = lines.size(); --i >= 0;)
    {
        // An empty line names no file (juce::File would take it as the empty path).
        if (lines[i].isEmpty() || !juce::File::isAbsolutePath(lines[i]) ||
            !juce::File(lines[i]).existsAsFile())
        {
            lines.remove(i);
            removed = true;
        }
    }
    return removed;
}

} // namespace selvane

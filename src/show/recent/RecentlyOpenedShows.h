#pragma once

// The show files opened or saved most recently, newest first, each with the show's name. Only
// the paths are stored, under "recentlyOpenedShows" in the application's settings, one a line;
// the names are read again from the files at every start. At most ten entries after every add.
//
// Message thread only.

#include "common/listeners/OrderedListenerList.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <vector>

namespace selvane
{

class RecentlyOpenedShows
{
public:
    struct Entry
    {
        juce::String path; ///< the full path name of the show file
        juce::String showName;

        bool operator==(const Entry&) const = default;
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** After an add has put a show first, trimmed the list and stored it. */
        virtual void recentlyOpenedShowsChanged() = 0;
    };

    static constexpr std::size_t maxEntries = 10;

    /** Reads the stored paths; those whose files are missing are dropped and the stored text is
        rewritten at once. A file whose show name cannot be read is left out of the list but
        stays in the stored text until the next add. No listener is told. */
    explicit RecentlyOpenedShows(juce::PropertiesFile& settings);

    RecentlyOpenedShows(const RecentlyOpenedShows&) = delete;
    RecentlyOpenedShows& operator=(const RecentlyOpenedShows&) = delete;

    /** Puts the file first (dropping other entries of the same path text, compared exactly),
        trims the list to ten, stores it and tells the listeners in the order they were added.
        A file whose show name cannot be read only drops its entry from the list in memory. */
    void add(const juce::File& file);

    const std::vector<Entry>& getEntries() const { return entries; }

    /** A null pointer and a listener already there are ignored. */
    void addListener(Listener* listener) { listeners.add(listener); }
    /** Safe during a notification. */
    void removeListener(Listener* listener) { listeners.remove(listener); }

private:
    /** The "name" attribute of the file's root element "SelvaneOrvikShow" (letter case of the
        tag ignored); nothing for a file that is no show file. */
    static std::optional<juce::String> readShowName(const juce::File& file);
    /** Removes, from the last line to the first, every line that names no existing file. */
    static bool removeMissingFiles(juce::StringArray& lines);
    void store();

    juce::PropertiesFile* settings;
    selvane::OrderedListenerList<Listener> listeners;
    std::vector<Entry> entries;
};

} // namespace selvane

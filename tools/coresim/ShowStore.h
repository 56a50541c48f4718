#pragma once

// The simulator's own shows and snapshots: what its answers to show and snapshot requests act
// on. A show is kept as the archive a client would upload (its show file at the root, its
// snapshots under "snapshots/<section>/"); each show has its own snapshot lists, and the
// snapshot requests act on the loaded show.

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace selvane::coresim
{

/** The snapshot sections, in the order the program walks them. */
const juce::StringArray& getSnapshotSections();

struct StoredShow
{
    juce::String id;
    juce::String name;
    juce::MemoryBlock archive;
    /** Snapshot names per section, in the order they were stored. */
    std::map<juce::String, juce::StringArray> snapshots;
};

/** A loaded snapshot, as the last load request gave it. */
struct LoadedSnapshot
{
    juce::String name;
    std::optional<double> transitionTime;
};

class ShowStore
{
public:
    /** Two shows, "Demo Show" (loaded, `simulatedShowName`) and "Rehearsal", with a few snapshots
        each. */
    ShowStore();

    const std::vector<StoredShow>& getShows() const { return shows; }
    const StoredShow* findShow(const juce::String& id) const;
    /** The loaded show, or null when none is. */
    const StoredShow* getLoadedShow() const;

    /** Stores a show under a new id ("show-" and a number) and returns the id. */
    juce::String addShow(const juce::String& name, juce::MemoryBlock archive);
    bool load(const juce::String& id);
    /** False when no show was loaded. */
    bool unload();
    /** False when no show is loaded. */
    bool save();
    int getNumSaves() const { return numSaves; }

    bool hasSnapshot(const juce::String& section, const juce::String& name) const;
    juce::StringArray getSnapshots(const juce::String& section) const;
    /** Each false when no show is loaded or the snapshot does not exist (store: always adds). */
    bool loadSnapshot(const juce::String& section, const juce::String& name,
                      std::optional<double> transition);
    bool storeSnapshot(const juce::String& section, const juce::String& name);
    bool deleteSnapshot(const juce::String& section, const juce::String& name);
    std::optional<LoadedSnapshot> getLastLoadedSnapshot(const juce::String& section) const;

    /** [{"id": ..., "name": ...}, ...] in the order the shows were stored. */
    juce::String getAvailableShowsJson() const;

    /** Called after every change (shows, loaded show, snapshots). */
    std::function<void()> onChange;

    /** A show archive as the program uploads one: "<name>.orvikshow" at the root and, for each
        section with snapshots, "snapshots/<section>/<snapshot>.xml". */
    static juce::MemoryBlock makeShowArchive(const juce::String& name,
                                             const std::map<juce::String, juce::StringArray>& snapshots);

    /** The show's name (its show file's name without extension) and snapshots from an archive;
        nothing when it holds no ".orvikshow" file at its root. */
    struct ArchiveContents
    {
        juce::String name;
        std::map<juce::String, juce::StringArray> snapshots;
    };
    static std::optional<ArchiveContents> readShowArchive(const juce::MemoryBlock& archive);

private:
    StoredShow* loadedShow();
    void changed();

    std::vector<StoredShow> shows;
    std::optional<juce::String> loadedId;
    std::map<juce::String, LoadedSnapshot> lastLoaded;
    int nextId = 1;
    int numSaves = 0;
};

} // namespace selvane::coresim

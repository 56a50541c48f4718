#pragma once

// The local show's store of named snapshots: one SnapshotManager per section ("input",
// "output", "venue", "immersive") and a snapshot file per (section, name): "<name>.xml" in the
// section's folder of the snapshot folder (SnapshotDirectoryWatcher). The hub records the last
// snapshot recalled in each section in the show's snapshot lists; the folder watcher keeps the
// lists of stored snapshots in step with the files. Message thread only.
//
// Snapshot names come from the page, OSC and the Core: every call refuses a name that is not a
// valid file name (Helpers::isValidFileName) before a path is formed, the path is formed by
// Helpers::joinToFolder, and no path is formed without a snapshot folder.

#include "model/immersive/ImmersiveReader.h"
#include "model/show/ChannelsReader.h"
#include "model/snapshotlist/SnapshotsList.h"
#include "model/venue/VenueReader.h"
#include "snapshots/folder/SnapshotDirectoryWatcher.h"
#include "snapshots/manager/SnapshotManager.h"

#include <map>
#include <memory>
#include <optional>

namespace selvane
{

class SnapshotHub
{
public:
    SnapshotHub(SnapshotDirectoryWatcher& watcher, vt::SnapshotsListReader snapshotsList);

    SnapshotHub(const SnapshotHub&) = delete;
    SnapshotHub& operator=(const SnapshotHub&) = delete;

    /** Builds the managers of the four sections, replacing (and ending the transitions of) any
        made before. A channel snapshot of another channel count is recalled by position onto
        the channels both have; the other channels and the channel counts stay as they are, and
        a WARNING says how many channels were left out. No snapshot whose items lack the
        collections their readers require is recalled. */
    void createManagers(const vt::ChannelsReader& channels, const vt::ImmersiveReader& immersive,
                        const vt::VenueReader& venue);

    /** The section's manager; null for any other text (section names are exact). */
    SnapshotManager* getManager(const juce::String& section) const;

    /** The snapshot file; the empty file when the section, the name or the snapshot folder is
        missing or not valid. */
    juce::File getSnapshotFile(const juce::String& section, const juce::String& name) const;

    /** Recalls a stored snapshot, gliding over `transitionTime` seconds when given (else the
        file's own time); on success records the name as the section's last loaded one. */
    bool applyLocalSnapshot(const juce::String& section, const juce::String& name,
                            std::optional<double> transitionTime);
    /** The section's SnapshotManager::loadXml; false, without a message, for another section. */
    bool applySnapshotXml(const juce::String& section, const juce::XmlElement& document,
                          std::optional<double> transitionTime);
    /** The section's snapshot document of the live trees; null for another section. */
    std::unique_ptr<juce::XmlElement> createSnapshotXml(const juce::String& section) const;
    /** Writes the document as the snapshot file, keeping the transition time of a file it
        replaces; true when the file was written. */
    bool saveSnapshotXml(const juce::String& section, const juce::String& name, juce::XmlElement& document);
    /** Deletes the snapshot file; true when it was deleted. */
    bool deleteSnapshotFile(const juce::String& section, const juce::String& name);

private:
    void setLastLoaded(const juce::String& section, const juce::String& name);

    std::map<juce::String, std::unique_ptr<SnapshotManager>> managers;
    SnapshotDirectoryWatcher& watcher;
    vt::SnapshotsListReader snapshotsList;
};

} // namespace selvane

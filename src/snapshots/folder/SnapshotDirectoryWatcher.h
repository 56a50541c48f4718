#pragma once

// The snapshot folder of the local show and the snapshot lists that mirror it: one folder per
// snapshot section ("input", "output", "venue", "immersive") inside the folder "snapshots"
// beside the show file, or inside a new temporary folder for a show that has never been saved.
// The snapshot hub builds every snapshot file path from getSectionDirectory.
//
// Every 300 ms the watcher scans the four section folders for "*.xml" files and brings the
// show's four snapshot lists (SNAPSHOTS_LIST) in line with them:
//   - the folder decides which snapshots exist: a new file gets an entry (new uuid, appended),
//     an entry whose file is gone is removed, and so is a second entry of the same name;
//   - a transition time changed in the list since the last scan is written into the file's
//     root element; otherwise a file's "transitionTime_s" (0 when absent) is taken into the list.
// Names are matched exactly, letter case included, as the file system and the hub match them.
// Paths are made from the names found on disk by Helpers::joinToFolder: a file whose name
// would lead outside its folder (beginning with "~") is not listed, with a WARNING once.
// A file is read again only when it changed on disk, so a scan of unchanged folders costs a
// listing and a status query per file. Message thread only.

#include "model/snapshotlist/SnapshotsList.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace selvane
{

class SnapshotDirectoryWatcher : public juce::Timer, public juce::ValueTree::Listener
{
public:
    static constexpr int scanIntervalMs = 300;

    /** Watches the given snapshot lists (shared with the show); the default lists are a new
        tree of the watcher's own. No folder and no scan until setDirectory. */
    explicit SnapshotDirectoryWatcher(vt::SnapshotsListReader snapshotLists = {});
    /** Lets the folder go (deleting it when temporary) and empties the lists. */
    ~SnapshotDirectoryWatcher() override;

    SnapshotDirectoryWatcher(const SnapshotDirectoryWatcher&) = delete;
    SnapshotDirectoryWatcher& operator=(const SnapshotDirectoryWatcher&) = delete;

    /** Lets the current folder go (a temporary one is deleted with its content), empties the
        four lists, then watches `folder`: creates the four section folders in it (existing
        ones stay) and scans every 300 ms; the lists fill at the first scan. The empty file
        stands for a new show: a new folder whose name begins with "temp_" is made in the
        system's temporary folder and deleted when the watcher lets it go. A folder that cannot
        be made is logged as an ERROR; its lists then stay empty. */
    void setDirectory(const juce::File& folder);

    /** The snapshot folder; the empty file when there is none. */
    const juce::File& getDirectory() const { return directory; }
    /** Whether the watcher made the folder and deletes it when it lets it go. */
    bool isTemporary() const { return temporary; }

    /** The folder of a section inside the snapshot folder (not tested for existence). The
        empty file when there is no snapshot folder or the text names none of the four
        sections, so that a path is never formed from the file-system root or from outside
        text. */
    juce::File getSectionDirectory(const juce::String& section) const;

    /** One scan of the four sections now, as the timer runs it. */
    void scanNow();

    void timerCallback() override;
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    /** What a file looked like when it was last read, to tell whether it changed since. */
    struct FileStamp
    {
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = -1;
        long long modifiedNs = 0;
        long long changedNs = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    struct KnownFile
    {
        FileStamp stamp;
        std::optional<float> transitionTime; ///< empty: the outer element did not parse
    };

    void resetDirectory();
    void scanDirectory(const juce::String& section, vt::SnapshotsReader list);
    bool hasPendingListChange(const juce::ValueTree& entry) const;
    /** The file's transition time, read again only when the file changed; empty when its
        outer element does not parse. */
    std::optional<float> readTransitionTime(const juce::File& file);
    /** Writes the list's time into the file's root element; false when it cannot. */
    bool writeTransitionTime(const juce::File& file, float seconds);
    static std::optional<FileStamp> stampOf(const juce::File& file);
    static void emptyList(vt::SnapshotsReader& list);

    vt::SnapshotsListReader lists;
    juce::File directory;
    bool temporary = false;
    std::vector<std::pair<juce::String, vt::SnapshotsReader>> sections;
    std::vector<juce::ValueTree> pendingListChanges;
    std::map<juce::String, KnownFile> knownFiles; ///< by full path
    std::set<juce::String> refusedFiles;          ///< full paths already warned about
};

} // namespace selvane

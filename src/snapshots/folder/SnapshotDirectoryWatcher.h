#pragma once

// The snapshot folder of the local show: one folder per snapshot section ("input", "output",
// "venue", "immersive") inside the folder "snapshots" beside the show file, or inside a new
// temporary folder for a show that has never been saved. The snapshot hub builds every snapshot
// file path from getSectionDirectory. Message thread only.

#include <juce_core/juce_core.h>

namespace selvane
{

class SnapshotDirectoryWatcher
{
public:
    SnapshotDirectoryWatcher() = default;
    SnapshotDirectoryWatcher(const SnapshotDirectoryWatcher&) = delete;
    SnapshotDirectoryWatcher& operator=(const SnapshotDirectoryWatcher&) = delete;

    /** Points the watcher at a snapshot folder and creates the four section folders in it
        (existing ones stay). The empty file stands for a new show: a new folder whose name
        begins with "temp_" is made in the system's temporary folder and used. A folder that
        cannot be made is logged as an ERROR; snapshots then cannot be written into it. */
    void setDirectory(const juce::File& folder);

    /** The snapshot folder; the empty file before setDirectory. */
    const juce::File& getDirectory() const { return directory; }

    /** The folder of a section inside the snapshot folder (not tested for existence). The
        empty file when there is no snapshot folder yet or the text names none of the four
        sections, so that a path is never formed from the file-system root or from outside
        text. */
    juce::File getSectionDirectory(const juce::String& section) const;

private:
    juce::File directory;
};

} // namespace selvane

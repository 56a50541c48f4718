#pragma once

// The archive a show is uploaded to the Core in: the show file at the root and the snapshot
// files of each section folder under "snapshots/<section>/", every entry at compression level 9.

#include <juce_core/juce_core.h>

#include <optional>

namespace selvane
{

/** The ZIP archive of `showFile` and of every "*.xml" file directly inside each sub-folder of the
    folder "snapshots" beside it (files lying in "snapshots" itself, other extensions and deeper
    folders are left out). Entries follow the show file in the order the folder listings give.
    Files reached through symbolic links are stored with their contents, never as links.
    Nothing, with an ERROR line, when the show file is no file or a file cannot be read. */
std::optional<juce::MemoryBlock> createUploadArchive(const juce::File& showFile);

} // namespace selvane

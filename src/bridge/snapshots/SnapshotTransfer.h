#pragma once

// Moving one snapshot file between the user's own snapshot folder and the Core: an upload sends
// a checked snapshot file as compressed Base64 ("manageSnapshots" "store"), a download asks for
// one ("manageSnapshots" "get") and writes what comes back over the file. The user's folder is
// <documents>/"Selvane Rezerered"/"Lumeno"/"Snapshots", with a folder per section type.
//
// Only a remote show reaches a Core: with any other show (or none) both answer an error at once.
// The type and the name come from outside and become a path: one that is no plain file name
// (Helpers::isValidFileName) is refused before a path is formed and nothing is sent. A download
// whose data does not decode leaves the file as it was. Message thread only.

#include "model/show/Show.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace selvane::snapshotTransfer
{

using Callback = std::function<void(juce::var)>;

/** <user documents>/"Selvane Rezerered"/"Lumeno"/"Snapshots". */
juce::File userSnapshotFolder();

/** <folder>/<type>/<name>, the name as it is (no extension added); nothing when either is no
    plain file name. */
std::optional<juce::File> snapshotFile(const juce::File& folder, const juce::String& type,
                                       const juce::String& name);

/** Checks the file (it exists, is XML, its root is "snapshotFile" whose "name" is `type`) and
    sends it; the callback gets the Core's answer text, {"status" : "timeout"}, or an error JSON
    naming the first check that failed. */
void upload(Show* show, const juce::File& folder, const juce::String& type, const juce::String& name,
            Callback callback);

/** Asks the Core for the snapshot and writes its decoded text over the file (which must be
    writable where it is: no folder is made). The callback gets {"status" : "success"}, the
    Core's error answer unchanged, {"status" : "timeout"}, or {"status" : "error"}. */
void download(Show* show, const juce::File& folder, const juce::String& type, const juce::String& name,
              Callback callback);

} // namespace selvane::snapshotTransfer

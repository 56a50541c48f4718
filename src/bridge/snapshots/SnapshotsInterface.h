#pragma once

// The page's access to the snapshots of the current show: five functions reveal the local
// snapshot folder, recall, store and delete a section's snapshot and set an immersive snapshot's
// fade time, and "snapshots.json" lists the snapshots of the four sections with the one last
// recalled in each. The bridge keeps nothing of a show: every call works on the show that is
// current when it runs, through the show's own snapshot operations, so an offline show acts on
// its snapshot files and a remote show asks the Core. A remote show's answer comes later and
// goes to the completion given with the call.
//
// The page's arguments are outside input. A call whose arguments are missing or of another kind
// changes nothing and is not answered; a snapshot name or section that is no valid file name
// (Helpers::isValidFileName: no "..", no slash, no leading "~") is answered with the error reply
// before any show sees it; a fade time that is not a finite number or a uuid that is not one
// changes nothing. Message thread only.

#include "bridge/kit/WebOptions.h"
#include "model/show/Show.h"

#include <rapidjson/document.h>

#include <functional>

namespace selvane
{

class ShowManager;

class SnapshotsInterface : public web::OptionsBuilder<web::Options>
{
public:
    /** Shows a folder in the system's file browser. */
    using RevealFolder = std::function<void(const juce::File& folder)>;

    /** Works on the application's show manager. */
    SnapshotsInterface();
    /** `reveal` shows the snapshot folder; by default juce::File::revealToUser. */
    explicit SnapshotsInterface(ShowManager& manager, RevealFolder reveal = {});
    ~SnapshotsInterface() override = default;

    SnapshotsInterface(const SnapshotsInterface&) = delete;
    SnapshotsInterface& operator=(const SnapshotsInterface&) = delete;

    /** "openLocalSnapshotFolder", "deleteSnapshot", "loadSnapshot", "storeSnapshot",
        "setSnapshotTransitionTime", in this order. */
    web::Options buildOptions(const web::Options& initialOptions) override;

    /** "snapshots.json": the items of "input", "output", "venue" and "immersive", then
        "lastLoaded"; an empty object without a show. */
    rapidjson::Document getSnapshotsState() const;

private:
    using Reply = Show::ReplyCallback;

    void openLocalSnapshotFolder() const;
    /** A snapshot file of the user's documents folder to the current remote show's Core, and
        back (snapshotTransfer); no page function calls them yet. */
    void uploadSnapshot(const juce::String& type, const juce::String& name,
                        std::function<void(juce::var)> callback);
    void downloadSnapshot(const juce::String& type, const juce::String& name,
                          std::function<void(juce::var)> callback);
    void setSnapshotTransitionTime(const juce::String& section, const juce::String& uuidText,
                                   float seconds) const;

    ShowManager* showManager;
    RevealFolder revealFolder;
};

} // namespace selvane

#pragma once

// The show that lives on a Core. Its trees are copies of the Core's: they start with local
// defaults, take the Core's content as the Core sends it, and every change made here goes back,
// both through the tree synchronisation client. Show-level actions (save, close, open,
// download, upload) and the snapshot actions become requests to the Core whose outcome comes
// back through a callback. The show owns the one connection to the Core and everything that
// uses it; it writes no files and has no OSC manager and no snapshot hub.
//
// Everything runs on the message thread. Any callback of this show may destroy it (the show
// manager closes the show after a save answer): nothing of the show is touched after a
// callback has been called.

#include "corelink/connection/ClientToCoreConnection.h"
#include "corelink/metering/MeteringClient.h"
#include "corelink/remote/OSCStatusReceiver.h"
#include "corelink/requests/PendingRequests.h"
#include "corelink/requests/RequestCatalogue.h"
#include "corelink/requests/ResponseListener.h"
#include "corelink/sync/MultiValueTreeSynchronisationClient.h"
#include "model/core/CoreTrees.h"
#include "model/show/Show.h"

#include <functional>
#include <optional>

namespace selvane
{

class ShowManager;
struct RemoteShowTestAccess;

class RemoteShow : public Show
{
public:
    using Connection = v2::CoreConnection::ClientToCoreConnection;
    using CloseCallback = std::function<void(CloseResult)>;

    /** How long connecting may block the message thread. */
    static constexpr int connectTimeoutMs = 5000;

    /** Builds the show with default trees, registers its eleven trees for synchronisation and
        connects once to the Core at host:port, blocking for at most 5000 ms. A failed
        connection is logged, not reported: the show keeps its default trees and every request
        ends with its time-out answer. The show never reconnects. */
    RemoteShow(const juce::String& host, int port);
    /** The same, with the request table's clock of the caller's own (milliseconds that never go
        back), so that tests can let time-outs pass. */
    RemoteShow(const juce::String& host, int port, v2::CoreConnection::PendingRequests::Clock requestClock);
    /** Stops synchronising and listening, drops the waiting requests without calling their
        callbacks, and closes the connection (waiting for its reader thread). */
    ~RemoteShow() override;

    void forEachSnapshotSection(SectionFunction fn) const override;
    /** "manageSnapshots" "load" (5 s); "transitionTimeOverride" only when a time is given. The
        callback gets the Core's answer text unchanged, or {"status" : "timeout"}. */
    void loadSnapshot(const juce::String& type, const juce::String& name,
                      std::optional<double> transitionTime, ReplyCallback onDone) override;
    /** "manageSnapshots" "createAndStore" (5 s); answer as loadSnapshot. */
    void saveSnapshot(const juce::String& type, const juce::String& name, ReplyCallback onDone) override;
    /** "manageSnapshots" "delete" (5 s); answer as loadSnapshot. */
    void deleteSnapshot(const juce::String& type, const juce::String& name, ReplyCallback onDone) override;

    /** "manageShows" "open" of the Core's show `id` (5 s); answer as loadSnapshot. */
    void openShow(const juce::String& id, ReplyCallback onDone);
    /** "manageShows" "download" of the Core's show `id` (8 s); answer as loadSnapshot. */
    void downloadShow(const juce::String& id, ReplyCallback onDone);
    /** "manageShows" "upload" of the show file and the snapshot files beside it, as a Base64 ZIP
        archive (15 s); answer as loadSnapshot. When the archive cannot be made, the callback gets
        the error JSON "Failed to create upload archive." at once and nothing is sent. */
    void uploadShow(const juce::File& showFile, ReplyCallback onDone);

    /** Any request the show has no operation of its own for (snapshot file transfers, for
        instance); answer as loadSnapshot. */
    void sendPassThroughRequest(const v2::CoreConnection::RequestCatalogue::Entry& entry,
                                ReplyCallback onDone);

    Connection& getConnection() { return connection; }
    vt::CoreShowManagerInfoReader& getCoreShowManagerInfo() { return coreShowManagerInfo; }
    vt::MainConfigReader& getMainConfig() { return mainConfig; }
    vt::AudioHardwareReader getAudioHardware() const { return audioHardware; }
    /** The same copy as getAudioHardware. */
    vt::AudioHardwareReader getAudioHardwareReader() const { return audioHardware; }
    vt::AudioTestReader& getAudioTestReader() { return audioTest; }
    MeteringClient& getMeteringClient() { return meteringClient; }
    osc::OSCStatusReceiver& getOSCStatusReceiver() { return oscStatusReceiver; }

private:
    friend class ShowManager;
    friend struct RemoteShowTestAccess; // the show manager's operations, for the Core link's tests

    /** "manageShows" "save" (15 s): success when the answer is a JSON object whose "status" is
        "success"; failure for any other answer and on time-out. */
    void save(SaveCallback onDone) override;
    /** "manageShows" "close" (5 s), read as save. The show stays current and connected. */
    void closeShow(CloseCallback onDone);

    /** The two completions of a request. */
    struct Completions
    {
        std::function<void(const juce::String&)> onResponse;
        std::function<void()> onTimeout;
    };

    /** Enters the request in the table, then sends it. */
    void send(const v2::CoreConnection::RequestCatalogue::Entry& entry, Completions completions);
    /** The answer text, or the time-out answer, passed on unchanged. */
    static Completions passThrough(ReplyCallback onDone);
    /** `success` when the answer is a JSON object whose "status" is "success", else `failure`;
        `failure` on time-out. */
    template <typename Result>
    static Completions judged(std::function<void(Result)> onDone, Result success, Result failure);

    // Declaration order is construction order; destruction runs the other way, so the connection
    // outlives everything that uses it.
    Connection connection;
    vt::CoreShowManagerInfoReader coreShowManagerInfo;
    vt::MainConfigReader mainConfig;
    vt::AudioHardwareReader audioHardware;
    vt::AudioTestReader audioTest;
    v2::CoreConnection::PendingRequests pendingRequests;
    v2::CoreConnection::ResponseListener<Connection> responseListener;
    MultiValueTreeSynchronisationClient syncClient;
    MeteringClient meteringClient;
    osc::OSCStatusReceiver oscStatusReceiver;
};

} // namespace selvane

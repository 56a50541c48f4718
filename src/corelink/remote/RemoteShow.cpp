/*
 * Connects a show to a Core and turns its show and snapshot actions into requests. The constructor
 * registers the listeners and trees, then connects; the destructor undoes the registrations before
 * the members go. Each action builds a catalogue entry, wraps the caller's callback with
 * passThrough or judged, and hands both to send, which enters the request in pendingRequests and
 * puts it on the connection. The answer comes back through responseListener to pendingRequests,
 * which calls one of the two completions; without an answer, its timer calls the time-out one.
 */
#include "corelink/remote/RemoteShow.h"

#include "corelink/remote/UploadArchive.h"
#include "corelink/sync/SyncTreeIds.h"

#include "common/log/Log.h"

#include <array>
#include <utility>

namespace selvane
{

using namespace v2::CoreConnection;
namespace catalogue = v2::CoreConnection::RequestCatalogue;

namespace
{

// The trees leave the synchronisation client in this order.
constexpr std::array<std::uint8_t, 11> removalOrder{syncTreeIds::coreShowManagerInfo,
                                                    syncTreeIds::channels,
                                                    syncTreeIds::immersive,
                                                    syncTreeIds::venue,
                                                    syncTreeIds::mainConfig,
                                                    syncTreeIds::show,
                                                    syncTreeIds::audioHardware,
                                                    syncTreeIds::audioTest,
                                                    syncTreeIds::snapshotsList,
                                                    syncTreeIds::osc,
                                                    syncTreeIds::debug};

} // namespace

// The empty clock makes PendingRequests use its own monotonic one.
RemoteShow::RemoteShow(const juce::String& host, int port)
    : RemoteShow(host, port, PendingRequests::Clock{})
{
}

RemoteShow::RemoteShow(const juce::String& host, int port, PendingRequests::Clock requestClock)
    : Show(ShowType::remote)
    , coreShowManagerInfo(vt::createTree(vt::CoreShowManagerInfoType{}))
    , mainConfig(vt::createDefaultMainConfigTree())
    , audioHardware(vt::createTree(vt::AudioHardwareType{}))
    , audioTest(vt::createTree(vt::AudioTestType{}))
    , pendingRequests(std::move(requestClock))
    , syncClient(connection)
{
    // The handler captures this, so the listener must be off the connection before pendingRequests
    // is destroyed; the destructor sees to that.
    responseListener.onResponseReceived = [this](const Response& response)
    { pendingRequests.handleResponse(response); };

    // Listeners and trees are all registered before connect is called at the end, so whatever the
    // Core sends first already has its receiver.
    connection.addListener(&responseListener);
    connection.addListener(&meteringClient);
    connection.addListener(&oscStatusReceiver);

    // The readers' own trees: what the Core sends shows through every reader copy handed out.
    syncClient.addTree(syncTreeIds::coreShowManagerInfo, coreShowManagerInfo.getValueTree());
    syncClient.addTree(syncTreeIds::channels, getChannelsReader().getValueTree());
    syncClient.addTree(syncTreeIds::immersive, getImmersiveReader().getValueTree());
    syncClient.addTree(syncTreeIds::venue, getVenueReader().getValueTree());
    syncClient.addTree(syncTreeIds::mainConfig, mainConfig.getValueTree());
    syncClient.addTree(syncTreeIds::show, getShowReader().getValueTree());
    syncClient.addTree(syncTreeIds::osc, getOscReader().getValueTree());
    syncClient.addTree(syncTreeIds::audioHardware, audioHardware.getValueTree());
    syncClient.addTree(syncTreeIds::audioTest, audioTest.getValueTree());
    syncClient.addTree(syncTreeIds::snapshotsList, getSnapshotsListReader().getValueTree());
    syncClient.addTree(syncTreeIds::debug, getDebugTree());

    // The connection logs the attempt and its outcome; a failure leaves the show as it is.
    connection.connect(host, port, connectTimeoutMs);
}

RemoteShow::~RemoteShow()
{
    // removalOrder names the same eleven ids that the constructor adds, in a slightly different
    // order. A tree added there needs an entry in the array too, or it stays registered here.
    for (const auto id : removalOrder)
        syncClient.removeTree(id);
    // The three listeners are members declared after the connection, so they are destroyed before
    // it; left registered, they would leave it with dangling pointers.
    connection.removeListener(&oscStatusReceiver);
    connection.removeListener(&meteringClient);
    connection.removeListener(&responseListener);
}

void RemoteShow::forEachSnapshotSection(SectionFunction fn) const
{
    getSnapshotsListReader().forEachSection(std::move(fn));
}

void RemoteShow::send(const catalogue::Entry& entry, Completions completions)
{
    const auto request =
        catalogue::makeRequest(entry, std::move(completions.onResponse), std::move(completions.onTimeout));
    // Entered before sending, because handleResponse ignores an answer whose id is not in the
    // table. A request that never gets an answer stays there until its time-out passes.
    pendingRequests.add(request);
    sendRequest(connection, request);
}

// Each completion holds its own copy of the caller's callback and nothing of the show, so the
// callback may destroy the show. An empty callback gives empty completions.

RemoteShow::Completions RemoteShow::passThrough(ReplyCallback onDone)
{
    // PendingRequests tests each completion before calling it, so a request without a callback is
    // still sent and its answer is discarded.
    if (!onDone)
        return {};
    // Both completions need the callback, but only one of them runs: the table drops the entry
    // before calling either.
    return {[onDone](const juce::String& answer) { onDone(answer); },
            [onDone] { onDone(catalogue::timeoutAnswer); }};
}

// Reduces the Core's answer to one of two values. For save, a "status" of "success" gives
// SaveResult::success, while any other answer, or none in time, gives SaveResult::failure.
template <typename Result>
RemoteShow::Completions RemoteShow::judged(std::function<void(Result)> onDone, Result success, Result failure)
{
    // Wrapping an empty std::function would give a completion that looks callable and throws when
    // it runs.
    if (!onDone)
        return {};
    return {[onDone, success, failure](const juce::String& answer)
            { onDone(catalogue::isSuccessAnswer(answer) ? success : failure); },
            [onDone, failure] { onDone(failure); }};
}

void RemoteShow::save(SaveCallback onDone)
{
    send(catalogue::saveShow(), judged(std::move(onDone), SaveResult::success, SaveResult::failure));
}

void RemoteShow::closeShow(CloseCallback onDone)
{
    // A refusal by the Core and a time-out both reach the caller as cancelled, so the two cannot
    // be told apart.
    send(catalogue::closeShow(), judged(std::move(onDone), CloseResult::closed, CloseResult::cancelled));
}

// Sends the request and changes no local tree; new content arrives through syncClient when the
// Core sends it.
void RemoteShow::openShow(const juce::String& id, ReplyCallback onDone)
{
    send(catalogue::openShow(id), passThrough(std::move(onDone)));
}

void RemoteShow::downloadShow(const juce::String& id, ReplyCallback onDone)
{
    send(catalogue::downloadShow(id), passThrough(std::move(onDone)));
}

void RemoteShow::sendPassThroughRequest(const catalogue::Entry& entry, ReplyCallback onDone)
{
    send(entry, passThrough(std::move(onDone)));
}

// The archive is built in memory before this returns, so the calling thread waits for the file
// reading and compression. On failure the callback runs inside this call, unlike the answers to
// sent requests.
void RemoteShow::uploadShow(const juce::File& showFile, ReplyCallback onDone)
{
    const auto archive = createUploadArchive(showFile);
    if (!archive)
    {
        // Nothing is sent and nothing waits; the callback may destroy this show, so it comes last.
        if (onDone)
            onDone(createErrorJson("Failed to create upload archive."));
        return;
    }
    // Base64 turns every 3 bytes into 4 characters, so an archive of 300 bytes travels as 400
    // characters.
    send(catalogue::uploadShow(juce::Base64::toBase64(archive->getData(), archive->getSize())),
         passThrough(std::move(onDone)));
}

// This and the two snapshot actions below leave the local snapshots list alone; the callback tells
// only what the Core answered.
void RemoteShow::loadSnapshot(const juce::String& type, const juce::String& name,
                              std::optional<double> transitionTime, ReplyCallback onDone)
{
    // The optional is handed on as it is, so a missing time stays distinct from a time of 0.
    send(catalogue::loadSnapshot(type, name, transitionTime), passThrough(std::move(onDone)));
}

void RemoteShow::saveSnapshot(const juce::String& type, const juce::String& name, ReplyCallback onDone)
{
    send(catalogue::createAndStoreSnapshot(type, name), passThrough(std::move(onDone)));
}

void RemoteShow::deleteSnapshot(const juce::String& type, const juce::String& name, ReplyCallback onDone)
{
    send(catalogue::deleteSnapshot(type, name), passThrough(std::move(onDone)));
}

} // namespace selvane

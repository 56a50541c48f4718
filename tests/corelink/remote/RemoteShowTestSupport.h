#pragma once

#include "../connection/ConnectionTestSupport.h"

#include "corelink/remote/RemoteShow.h"
#include "coresim/RequestHandler.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>
#include <vector>

namespace selvane
{

/** The show manager's private operations of a remote show. */
struct RemoteShowTestAccess
{
    static void closeShow(RemoteShow& show, RemoteShow::CloseCallback onDone)
    {
        show.closeShow(std::move(onDone));
    }
};

namespace test
{

/** A request clock that the test moves on, so that time-outs pass without waiting for them. */
class RequestClock
{
public:
    v2::CoreConnection::PendingRequests::Clock clock() const;
    /** Moves the clock on; the next 100 ms check ends what has expired by then. */
    void advance(double milliseconds) { *offset += milliseconds; }
    /** Moves it past the longest request time-out (15 s). */
    void passAllTimeouts() { advance(15100.0); }

private:
    std::shared_ptr<double> offset = std::make_shared<double>(0.0);
};

/** What a callback of the remote show received, and how often it was called. */
template <typename Value>
struct Outcome
{
    std::vector<Value> values;
    bool ended() const { return !values.empty(); }
    auto callback()
    {
        return [this](Value v) { values.push_back(std::move(v)); };
    }
};
using TextOutcome = Outcome<juce::String>;

/** A simulator on 127.0.0.1 (holding the Core's trees) and a remote show connected to it, with a
    recording listener on the show's connection. */
class RemoteLink
{
public:
    explicit RemoteLink(bool synchroniseTrees = true);
    ~RemoteLink();

    /** Builds the show; true once the handshake has completed and everything the simulator sent
        up to then has been applied. */
    bool open();
    /** Waits until everything the simulator has sent so far has reached the show. */
    bool coreToShowDelivered();
    /** Waits until everything the show has sent so far has reached the simulator. */
    bool showToCoreDelivered();

    coresim::RequestHandler& core() { return simulator.getRequestHandler(); }
    coresim::SimulatedClient& coreClient() { return *simulator.getLatestClient(); }
    /** The last request the simulator received. */
    const coresim::RequestHandler::ReceivedRequest& lastRequest() const;

    coresim::CoreSimulator simulator;
    RequestClock clock;
    RecordingListener listener;
    std::unique_ptr<RemoteShow> show;
};

/** The request's JSON payload, parsed. */
juce::var parsed(const juce::String& json);

/** The archive in an upload request's payload, decoded. */
std::optional<juce::MemoryBlock> uploadedArchive(const juce::String& payload);

/** Entry names of a ZIP archive, in order. */
juce::StringArray entryNames(const juce::MemoryBlock& archive);
/** The text of one entry, or nothing when the archive lacks it. */
std::optional<juce::String> entryText(const juce::MemoryBlock& archive, const juce::String& name);

} // namespace test
} // namespace selvane

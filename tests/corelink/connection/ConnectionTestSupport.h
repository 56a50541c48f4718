#pragma once

#include "corelink/connection/ClientToCoreConnection.h"
#include "coresim/CoreSimulator.h"

#include "support/LogSince.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace selvane::test
{

/** Records what a connection tells its listeners, in order. */
class RecordingListener : public v2::CoreConnection::ClientToCoreConnection::Listener
{
public:
    struct Event
    {
        enum class Kind
        {
            message,
            handshakeCompleted,
            connectionLost,
        };
        Kind kind;
        std::uint32_t group = 0;
        juce::MemoryBlock payload;
    };

    void messageReceived(v2::CoreConnection::ClientToCoreConnection&, std::uint32_t group,
                         v2::CoreConnection::Payload payload) override;
    void handshakeCompleted() override;
    void connectionLost() override;

    int count(Event::Kind kind) const;
    int messageCount() const { return count(Event::Kind::message); }
    int handshakes() const { return count(Event::Kind::handshakeCompleted); }
    int losses() const { return count(Event::Kind::connectionLost); }
    std::vector<Event> messages(std::uint32_t group) const;

    std::vector<Event> events;
    /** Called after each message is recorded. */
    std::function<void(std::uint32_t group)> onMessage;
};

juce::MemoryBlock bytes(const std::string& text);
std::string text(const juce::MemoryBlock& block);

/** Posts a marker to the message thread and pumps until it has run: everything posted before
    it has been delivered. */
bool drainPostedMessages();

/** The group of the tests' delivery barriers: one neither side serves. */
inline constexpr std::uint32_t barrierGroup = 99;

/** Sends a marker from the Core's end of a link and waits until the program's listener has it:
    everything the Core sent before has arrived. */
bool coreToProgramDelivered(coresim::SimulatedClient& core, const RecordingListener& listener);
/** Sends a marker from the program's end and waits until the Core has it. */
bool programToCoreDelivered(v2::CoreConnection::ClientToCoreConnection& connection,
                            const coresim::SimulatedClient& core);

/** A simulator on 127.0.0.1 and a connection to it. */
class SimulatorLink
{
public:
    explicit SimulatorLink(coresim::HandshakeReply reply = coresim::HandshakeReply::automatic);
    ~SimulatorLink();

    /** Connects and waits until the simulator has the client and the request has arrived. */
    bool connect();
    /** Connects and waits for the completed handshake on both sides. */
    bool connectAndHandshake();

    coresim::SimulatedClient& client() { return *simulator.getLatestClient(); }

    coresim::CoreSimulator simulator;
    v2::CoreConnection::ClientToCoreConnection connection;
    RecordingListener listener;
};

} // namespace selvane::test

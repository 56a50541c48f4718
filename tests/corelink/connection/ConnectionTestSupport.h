#pragma once

#include "corelink/connection/ClientToCoreConnection.h"
#include "coresim/CoreSimulator.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace selvane::test
{

/** The log lines written after the capture was made (this test process's log file). */
class LogCapture
{
public:
    LogCapture();
    /** Everything logged since the capture began (waits until queued records are written). */
    std::string text() const;
    bool contains(const std::string& fragment) const { return text().find(fragment) != std::string::npos; }
    int count(const std::string& fragment) const;

private:
    std::string path;
    std::uintmax_t start = 0;
};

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

/*
 * Records a connection's callbacks and turns asynchronous delivery into plain waits. The listener
 * appends each callback to one list, so the order between messages, handshakes and losses is kept.
 * The waits pump the message loop until that list, or the simulator's record of its client, shows
 * what they look for, and return false otherwise. A link starts its simulator on construction, but
 * its client may be used only after a successful connect.
 */
#include "ConnectionTestSupport.h"

#include "support/Pump.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <memory>

namespace selvane::test
{

using namespace v2::CoreConnection;

void RecordingListener::messageReceived(ClientToCoreConnection&, std::uint32_t group, Payload payload)
{
    // The bytes are copied and the event stored before the callback runs, so onMessage can already
    // look the message up.
    events.push_back({Event::Kind::message, group, juce::MemoryBlock(payload.data(), payload.size())});
    if (onMessage)
        onMessage(group);
}

void RecordingListener::handshakeCompleted()
{
    events.push_back({Event::Kind::handshakeCompleted, 0, {}});
}

void RecordingListener::connectionLost()
{
    events.push_back({Event::Kind::connectionLost, 0, {}});
}

int RecordingListener::count(Event::Kind kind) const
{
    int n = 0;
    for (const auto& e : events)
        n += e.kind == kind ? 1 : 0;
    return n;
}

std::vector<RecordingListener::Event> RecordingListener::messages(std::uint32_t group) const
{
    std::vector<Event> result;
    for (const auto& e : events)
        if (e.kind == Event::Kind::message && e.group == group)
            result.push_back(e);
    return result;
}

juce::MemoryBlock bytes(const std::string& text)
{
    return juce::MemoryBlock(text.data(), text.size());
}

std::string text(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

bool drainPostedMessages()
{
    // The posted call shares ownership of the flag, so it still writes to live memory if it runs
    // after the wait has given up.
    auto done = std::make_shared<bool>(false);
    juce::MessageManager::callAsync([done] { *done = true; });
    return pumpUntil([done] { return *done; });
}

namespace
{

int nextBarrierMarker()
{
    static int marker = 0;
    return ++marker;
}

bool isMarker(const juce::MemoryBlock& payload, int marker)
{
    // The size is compared first, so memcmp never reads past a short payload.
    return payload.getSize() == sizeof marker && std::memcmp(payload.getData(), &marker, sizeof marker) == 0;
}

} // namespace

bool coreToProgramDelivered(coresim::SimulatedClient& core, const RecordingListener& listener)
{
    const int marker = nextBarrierMarker();
    return core.sendMessage(barrierGroup, &marker, sizeof marker) &&
           pumpUntil(
               [&]
               {
                   // Looks only at the newest barrier message: if marker 1 is there and marker 2
                   // was just sent, the wait goes on.
                   const auto received = listener.messages(barrierGroup);
                   return !received.empty() && isMarker(received.back().payload, marker);
               });
}

bool programToCoreDelivered(ClientToCoreConnection& connection, const coresim::SimulatedClient& core)
{
    const int marker = nextBarrierMarker();
    return connection.sendMessage(barrierGroup, &marker, sizeof marker) &&
           pumpUntil(
               [&]
               {
                   const auto received = core.getMessages(barrierGroup);
                   return !received.empty() && isMarker(received.back().payload, marker);
               });
}

SimulatorLink::SimulatorLink(coresim::HandshakeReply reply)
{
    simulator.setHandshakeReply(reply);
    simulator.start();
    connection.addListener(&listener);
}

SimulatorLink::~SimulatorLink()
{
    // The listener is declared last and so destroyed first; the connection must not keep a pointer
    // to it.
    connection.removeListener(&listener);
}

bool SimulatorLink::connect()
{
    if (!connection.connect("127.0.0.1", simulator.getPort(), 5000))
        return false;
    // The null check comes first because client() dereferences the latest client.
    return pumpUntil([this]
                     { return simulator.getLatestClient() != nullptr && !client().getMessages().empty(); });
}

bool SimulatorLink::connectAndHandshake()
{
    return connect() && pumpUntil(
                            [this]
                            {
                                return listener.handshakes() == 1 && client().isHandshakeCompleted() &&
                                       connection.getState() == ConnectionState::connected;
                            });
}

} // namespace selvane::test

/*
 * Plays the Core's side of each link: server and handshake events become client records and calls
 * to the handler of each message group. A record is added when a client connects and stays after
 * the link ends, with its connection set to null, so indices remain valid and later sends just
 * return false. A completed handshake leads to the stored OSC status, then the handlers, then any
 * configured fault, in that order. Handlers are held as plain pointers, so whoever installs one
 * must remove it before it is destroyed.
 */
#include "coresim/CoreSimulator.h"

#include "coresim/RequestHandler.h"
#include "coresim/SimulatedMetering.h"
#include "coresim/TreeSyncHandler.h"

#include "corelink/discovery/ServiceAnnouncer.h"

#include "common/log/Log.h"
#include "corelink/sync/SyncTreeIds.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace selvane::coresim
{

using namespace v2::CoreConnection;

//==============================================================================
SimulatedClient::SimulatedClient(CoreSimulator& owner, CoreToClientConnection& connection_, int index_)
    : simulator(owner)
    , connection(&connection_)
    , index(index_)
    , peerName(connection_.getPeerName())
{
}

std::vector<ReceivedMessage> SimulatedClient::getMessages(std::uint32_t group) const
{
    std::vector<ReceivedMessage> result;
    for (const auto& message : messages)
        if (message.group == group)
            result.push_back(message);
    return result;
}

bool SimulatedClient::sendMessage(std::uint32_t group, const juce::MemoryBlock& payload)
{
    return sendMessage(group, payload.getData(), payload.getSize());
}

bool SimulatedClient::sendMessage(std::uint32_t group, const void* payload, std::size_t payloadSize)
{
    return connection != nullptr && connection->sendMessage(group, payload, payloadSize);
}

bool SimulatedClient::sendRawBytes(const juce::MemoryBlock& bytes)
{
    return connection != nullptr && connection->sendRawBytes(bytes.getData(), bytes.getSize());
}

bool SimulatedClient::acceptHandshake(std::size_t extraBytes)
{
    return connection != nullptr && connection->acceptHandshake(extraBytes);
}

bool SimulatedClient::refuseHandshake(std::uint8_t status)
{
    return connection != nullptr && connection->refuseHandshake(status, "refused by the simulator");
}

bool SimulatedClient::sendShortHandshakeReply(std::size_t payloadSize)
{
    // The block is filled with zeros, so only its length varies.
    return sendMessage(toUint(MessageGroup::handshake), juce::MemoryBlock(payloadSize, true));
}

bool SimulatedClient::sendOversizeHeader(std::uint32_t claimedLength)
{
    // No body follows the header.
    return sendRawBytes(encodeFrameHeader(claimedLength));
}

bool SimulatedClient::sendBadMagic()
{
    auto frame = encodeFrame(toUint(MessageGroup::oscData), "bad", 3);
    // Flipping every bit of the first byte guarantees that it differs from the right one, while
    // the rest of the frame stays well-formed.
    static_cast<std::uint8_t*>(frame.getData())[0] ^= 0xFF;
    return sendRawBytes(frame);
}

bool SimulatedClient::sendShortBody(std::size_t bodySize)
{
    // The header claims exactly the bytes that follow, so the frame is complete and its only fault
    // is the small body.
    auto bytes = encodeFrameHeader(static_cast<std::uint32_t>(bodySize));
    const juce::MemoryBlock body(bodySize, true);
    bytes.append(body.getData(), body.getSize());
    return sendRawBytes(bytes);
}

bool SimulatedClient::sendTruncatedFrameThenClose(std::uint32_t claimedLength, std::size_t bodyBytesSent)
{
    auto bytes = encodeFrameHeader(claimedLength);
    const juce::MemoryBlock body(bodyBytesSent, true);
    bytes.append(body.getData(), body.getSize());
    // The result tells whether the bytes were sent; the close that follows does not change it.
    const auto sent = sendRawBytes(bytes);
    close();
    return sent;
}

void SimulatedClient::close()
{
    if (connection != nullptr)
        simulator.server.disconnect(*connection); // clears `connection` through clientDisconnected
}

//==============================================================================
CoreSimulator::CoreSimulator()
    : CoreSimulator(Settings{})
{
}

// The handshake manager registers itself with the server while it is being built, before the body
// below runs. The request handler and the metering are also built first, and receive a simulator
// whose settings and server exist but whose listeners are not yet in place.
CoreSimulator::CoreSimulator(const Settings& settings_)
    : settings(settings_)
    , handshakeManager(server)
    , requestHandler(std::make_unique<RequestHandler>(*this))
    , metering(std::make_unique<SimulatedMetering>(*this))
{
    if (settings.answerRequests)
        setHandler(toUint(MessageGroup::request), requestHandler.get());
    if (settings.synchroniseTrees)
        treeSync = std::make_unique<TreeSyncHandler>(*this);
    server.addListener(this);
    handshakeManager.addListener(this);
    server.setHandshakeBehaviour(settings.handshake);
    server.setMaxBodySize(settings.maxBodySize);
    server.setRawTap(settings.recordTraffic);
}

CoreSimulator::~CoreSimulator()
{
    *alive = false;
    // Streaming ends while the server and the client records still exist. `alive` is already false
    // by now, so a fault still queued on the message loop finds the guard and does nothing.
    metering->stopStreaming();
    stop();
    handshakeManager.removeListener(this);
    server.removeListener(this);
    handlers.clear();
}

bool CoreSimulator::start()
{
    // The server must be listening before the announcement is made: with port 0 in the settings,
    // the real port is known only then.
    if (!server.start(settings.address, settings.port))
        return false;
    const auto& a = settings.announcement;
    // A second start without a stop keeps the existing announcer.
    if (a.enabled && announcer == nullptr)
    {
        announcer = std::make_unique<ServiceDiscovery::ServiceAnnouncer>(
            ServiceDiscovery::ServiceAnnouncer::Announcement{
                a.serviceName.toStdString(), static_cast<std::uint16_t>(server.getPort()),
                a.version.toStdString(), a.name.toStdString(), a.description.toStdString(),
                getProtocolVersionText().toStdString()});
    }
    return true;
}

void CoreSimulator::stop()
{
    // The announcement goes first, so that no client is pointed to a port that has stopped
    // listening.
    announcer.reset();
    server.stop();
}

bool CoreSimulator::isAnnounced() const
{
    return announcer != nullptr && announcer->isRegistered();
}

juce::String CoreSimulator::getProtocolVersionText() const
{
    return juce::String(settings.handshake.coreVersion.major) + "." +
           juce::String(settings.handshake.coreVersion.minor);
}

int CoreSimulator::setOscStatus(const juce::String& text)
{
    // Stored before sending, so that clients which complete their handshake later receive it from
    // `handshakeCompleted`.
    oscStatus = text;
    return broadcast(toUint(MessageGroup::oscStatus),
                     juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

int CoreSimulator::sendOscData(const juce::String& text)
{
    return broadcast(toUint(MessageGroup::oscData),
                     juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

void CoreSimulator::setHandshakeBehaviour(const HandshakeBehaviour& behaviour)
{
    // The settings are kept in step because `getProtocolVersionText` reads the version from them.
    // An announcement already made keeps the text it was given.
    settings.handshake = behaviour;
    server.setHandshakeBehaviour(behaviour);
}

void CoreSimulator::setHandshakeReply(HandshakeReply reply)
{
    auto behaviour = settings.handshake;
    behaviour.reply = reply;
    setHandshakeBehaviour(behaviour);
}

SimulatedClient& CoreSimulator::getClient(int index)
{
    // `at` throws std::out_of_range for an index without a client; a negative one becomes a huge
    // unsigned value and throws as well.
    return *clients.at(static_cast<std::size_t>(index));
}

int CoreSimulator::getNumOpenClients() const
{
    return static_cast<int>(
        std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->isOpen(); }));
}

int CoreSimulator::broadcast(std::uint32_t group, const juce::MemoryBlock& payload)
{
    int sent = 0;
    for (auto& client : clients)
        if (client->isOpen() && client->isHandshakeCompleted() && client->sendMessage(group, payload))
            ++sent;
    return sent;
}

void CoreSimulator::setHandler(std::uint32_t group, MessageGroupHandler* handler)
{
    if (handler == nullptr)
        handlers.erase(group);
    else
        handlers[group] = handler;
}

void CoreSimulator::removeHandler(MessageGroupHandler* handler)
{
    std::erase_if(handlers, [handler](const auto& entry) { return entry.second == handler; });
}

// Lists each handler once, in order of its lowest group: one that serves groups 1 and 2 is told of
// a handshake or disconnect a single time. The result is a copy, so a handler may change the map
// while the callers loop over it.
std::vector<CoreSimulator::MessageGroupHandler*> CoreSimulator::distinctHandlers() const
{
    std::vector<MessageGroupHandler*> result;
    for (const auto& [group, handler] : handlers)
        if (std::find(result.begin(), result.end(), handler) == result.end())
            result.push_back(handler);
    return result;
}

SimulatedClient* CoreSimulator::findClient(const CoreToClientConnection& connection)
{
    // Compares addresses. Ended clients hold null, so a new connection that happens to reuse an
    // old address cannot match an old record.
    for (auto& client : clients)
        if (client->connection == &connection)
            return client.get();
    return nullptr;
}

void CoreSimulator::clientConnected(CoreToClientConnection& connection)
{
    // The size before the insertion becomes the index, so the first client gets 0 and `getClient`
    // finds each record at its own index. Plain `new` is used because the constructor is private
    // and open only to this class.
    clients.push_back(std::unique_ptr<SimulatedClient>(
        new SimulatedClient(*this, connection, static_cast<int>(clients.size()))));
    connection.addListener(this);

    if (settings.recordTraffic)
    {
        // The record is looked up at each call, so bytes that arrive after it has let go of the
        // connection are ignored. The payload is copied into the record.
        connection.onRawBytes = [this](CoreToClientConnection& c, Payload bytes)
        {
            if (auto* client = findClient(c))
                client->receivedBytes.append(bytes.data(), bytes.size());
        };
        connection.onMessage = [this](CoreToClientConnection& c, std::uint32_t group, Payload payload)
        {
            if (auto* client = findClient(c))
                client->messages.push_back({group, juce::MemoryBlock(payload.data(), payload.size())});
        };
    }
}

void CoreSimulator::clientDisconnected(CoreToClientConnection& connection)
{
    auto* client = findClient(connection);
    if (client == nullptr)
        return;
    connection.removeListener(this);
    // Cleared before the handlers are told, so they see a closed client and anything they try to
    // send returns false. The record itself stays in `clients`.
    client->connection = nullptr;
    for (auto* handler : distinctHandlers())
        handler->clientDisconnected(*client);
}

void CoreSimulator::messageReceived(CoreToClientConnection& connection, std::uint32_t group, Payload payload)
{
    if (group == toUint(MessageGroup::handshake))
        return; // the handshake and its repeats are only recorded
    auto* client = findClient(connection);
    if (client == nullptr)
        return;
    if (const auto found = handlers.find(group); found != handlers.end())
        found->second->messageReceived(*client, group, payload);
    else
        LOG_DEBUG("Core simulator: no handler for message group {} from {}", group, client->getPeerName());
}

void CoreSimulator::handshakeCompleted(CoreToClientConnection& connection)
{
    auto* client = findClient(connection);
    if (client == nullptr)
        return;
    // Set first, so that a broadcast made by a handler below already includes this client.
    client->handshakeState = SimulatedClient::HandshakeState::completed;
    // Tests whether a status was ever set, not whether it has text: an empty status is sent too.
    if (oscStatus)
        client->sendMessage(toUint(MessageGroup::oscStatus), oscStatus->toRawUTF8(),
                            oscStatus->getNumBytesAsUTF8());
    for (auto* handler : distinctHandlers())
        handler->handshakeCompleted(*client);

    if (settings.faultAfterHandshake != FaultAfterHandshake::none)
    {
        // Later, so that no link is closed inside its own callback.
        juce::MessageManager::callAsync(
            [this, guard = alive, index = client->getIndex()]
            {
                if (*guard)
                    applyFaultAfterHandshake(getClient(index));
            });
    }
}

void CoreSimulator::handshakeFailed(CoreToClientConnection& connection, const juce::String& reason)
{
    juce::ignoreUnused(reason);
    if (auto* client = findClient(connection))
        client->handshakeState = SimulatedClient::HandshakeState::failed;
}

void CoreSimulator::applyFaultAfterHandshake(SimulatedClient& client)
{
    // Read when the callback runs, so a fault changed since the handshake counts, and `none` can
    // turn up here.
    switch (settings.faultAfterHandshake)
    {
    case FaultAfterHandshake::none:
        break;
    case FaultAfterHandshake::oversizeHeader:
        client.sendOversizeHeader();
        break;
    case FaultAfterHandshake::badMagic:
        client.sendBadMagic();
        break;
    case FaultAfterHandshake::truncatedFrameThenClose:
        // Claims 100 body bytes and sends 50, so the client is left waiting for the other half
        // when the link closes.
        client.sendTruncatedFrameThenClose(100, 50);
        break;
    case FaultAfterHandshake::close:
        client.close();
        break;
    case FaultAfterHandshake::craftedTreeCount:
        client.sendMessage(toUint(MessageGroup::treeSync), craftedTreeCountChange(syncTreeIds::channels));
        break;
    }
}

} // namespace selvane::coresim

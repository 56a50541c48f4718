/*
 * Runs the Core's half of one client link. Frames from the link are split into group and payload,
 * shown to onMessage, then either taken as the handshake request or passed to the listeners. The
 * handshake state starts as pending and leaves it once, for completed or failed; listeners get the
 * request after it is accepted, or a failure call with the reason. When the link ends they hear of
 * it before the server does, while this object still exists.
 */
#include "coresim/CoreToClientConnection.h"

#include "coresim/Server.h"

#include "common/log/Log.h"

namespace selvane::coresim
{

using namespace v2::CoreConnection;

namespace
{
constexpr std::uint8_t malformedRequestStatus = 2;
} // namespace

CoreToClientConnection::CoreToClientConnection(Server& server_, TcpSocket socket,
                                               const HandshakeBehaviour& behaviour_,
                                               const ProtocolCompatibility* compatibility_,
                                               std::size_t maxBodySize, bool rawTap)
    : server(server_)
    , behaviour(behaviour_)
    , compatibility(compatibility_)
    , link(*this, "CoreSimClient")
{
    // Limit and tap are set before the link opens so that they hold from the first byte. The peer
    // is described before the socket is moved away.
    link.setMaxBodySize(maxBodySize);
    link.setRawTap(rawTap);
    const auto peer = socket.getPeerDescription();
    link.open(std::move(socket), "client " + peer);
}

CoreToClientConnection::~CoreToClientConnection()
{
    link.close();
}

bool CoreToClientConnection::sendMessage(std::uint32_t group, const void* payload, std::size_t payloadSize)
{
    return link.sendFrame(group, payload, payloadSize);
}

void CoreToClientConnection::bytesReceived(Payload bytes)
{
    if (onRawBytes)
        onRawBytes(*this, bytes);
}

void CoreToClientConnection::messageReceived(juce::MemoryBlock& body)
{
    const auto message = splitMessage(body);
    if (!message)
        return;
    const auto group = message->group;
    const auto payload = message->payload;
    if (onMessage)
        onMessage(*this, group, payload);

    // Once the handshake is settled, a further handshake message goes to the listeners like other
    // traffic. Other groups reach them even while it is pending.
    if (group == toUint(MessageGroup::handshake) && handshakeState == HandshakeState::pending)
    {
        handleHandshakeRequest(payload);
        return;
    }
    listeners.call([this, group, payload](Listener& l) { l.messageReceived(*this, group, payload); });
}

void CoreToClientConnection::handleHandshakeRequest(Payload payload)
{
    // Kept as a copy because the handshake may be accepted by hand after this call has returned.
    handshakeRequest.replaceAll(payload.data(), payload.size());

    const auto request = HandshakeRequest::decode(payload);
    if (!request)
    {
        // Decoding comes before the switch, so an unreadable request is refused even under noReply
        // or accept.
        failHandshake(malformedRequestStatus,
                      "malformed handshake request of " + juce::String(payload.size()) + " bytes");
        return;
    }

    switch (behaviour.reply)
    {
    case HandshakeReply::automatic:
    {
        const ProtocolCompatibility none;
        const auto& rules = compatibility != nullptr ? *compatibility : none;
        if (rules.isCompatible(behaviour.coreVersion, request->version))
            acceptHandshake(behaviour.extraReplyBytes);
        else
            failHandshake(behaviour.refusalStatus, "protocol v" + juce::String(request->version.major) + "." +
                                                       juce::String(request->version.minor) +
                                                       " is not compatible with v" +
                                                       juce::String(behaviour.coreVersion.major) + "." +
                                                       juce::String(behaviour.coreVersion.minor));
        break;
    }
    case HandshakeReply::accept:
        acceptHandshake(behaviour.extraReplyBytes);
        break;
    case HandshakeReply::refuse:
        failHandshake(behaviour.refusalStatus, "refused by the simulator");
        break;
    case HandshakeReply::shortReply:
    {
        // Zero-filled, by default 11 bytes against the 12 of a full reply. The state stays
        // pending, as it does under noReply, so the handshake can still be settled by hand.
        const juce::MemoryBlock reply(behaviour.shortReplySize, true);
        sendMessage(toUint(MessageGroup::handshake), reply);
        break;
    }
    case HandshakeReply::noReply:
        break;
    }
}

bool CoreToClientConnection::acceptHandshake(std::size_t extraBytes)
{
    if (handshakeState != HandshakeState::pending)
        return false;
    HandshakeResponse response;
    response.status = HandshakeResponse::accepted;
    response.version = behaviour.coreVersion;
    // The reply goes out before the listeners run, so whatever they send follows it. If sending
    // fails, the state stays pending and they are not told.
    if (!sendMessage(toUint(MessageGroup::handshake), response.encode(extraBytes)))
        return false;
    completeHandshake();
    return true;
}

bool CoreToClientConnection::refuseHandshake(std::uint8_t status, const juce::String& reason)
{
    if (handshakeState != HandshakeState::pending)
        return false;
    failHandshake(status, reason);
    return true;
}

void CoreToClientConnection::completeHandshake()
{
    handshakeState = HandshakeState::completed;
    // The listeners read from a local copy, so their payload does not depend on the member while
    // they run.
    const auto request = handshakeRequest;
    const auto payload = payloadOf(request);
    listeners.call([this, payload](Listener& l)
                   { l.messageReceived(*this, toUint(MessageGroup::handshake), payload); });
}

void CoreToClientConnection::failHandshake(std::uint8_t status, const juce::String& reason)
{
    // The handshake counts as failed whether or not the reply can be sent. The link is not closed
    // here.
    handshakeState = HandshakeState::failed;
    HandshakeResponse response;
    response.status = status;
    response.version = behaviour.coreVersion;
    sendMessage(toUint(MessageGroup::handshake), response.encode());
    listeners.call([this, status, &reason](Listener& l) { l.handshakeFailed(*this, status, reason); });
}

void CoreToClientConnection::connectionLost()
{
    listeners.call([this](Listener& l) { l.connectionLost(*this); });
    // Last: the server destroys this connection.
    server.connectionEnded(*this);
}

} // namespace selvane::coresim

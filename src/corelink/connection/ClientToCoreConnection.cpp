/*
 * Runs the client's side of a connection to the Core: open a socket, exchange a handshake, then
 * pass messages on to listeners. The state goes from connecting through handshaking to connected,
 * and to failed or disconnected when something ends it. A timer limits the wait for the handshake
 * answer. The link owns the socket once it is opened and carries the frames.
 */
#include "corelink/connection/ClientToCoreConnection.h"

#include "common/log/Log.h"

namespace selvane::v2::CoreConnection
{

ClientToCoreConnection::ClientToCoreConnection()
    : link(*this, "CoreConnection")
{
}

ClientToCoreConnection::~ClientToCoreConnection()
{
    // Stops the timer and closes the link while the members they work with still exist.
    disconnect();
}

bool ClientToCoreConnection::connect(const juce::String& host, int port, int timeoutMs)
{
    LOG_INFO("Connecting to Core on {}:{}", host, port);
    state = ConnectionState::connecting;
    // A repeated connect first ends the earlier connection and its handshake timer, so an old
    // timeout cannot hit the new attempt.
    stopTimer();
    link.close();

    juce::String error;
    auto socket = TcpSocket::connectTo(host, port, timeoutMs, error);
    if (!socket.isValid())
    {
        state = ConnectionState::failed;
        LOG_ERROR("Failed to connect to {}:{}", host, port);
        LOG_DEBUG("Connecting to {}:{} failed: {}", host, port, error);
        return false;
    }

    LOG_INFO("Successfully connected to Core");
    // Stored before the link opens, so code run by the opening already finds the new peer.
    connectedHost = host;
    connectedPort = port;
    link.open(std::move(socket), "Core at " + host + ":" + juce::String(port));
    return true;
}

void ClientToCoreConnection::disconnect()
{
    stopTimer();
    link.close();
}

bool ClientToCoreConnection::sendMessage(std::uint32_t group, const juce::MemoryBlock& payload)
{
    return sendMessage(group, payload.getData(), payload.getSize());
}

bool ClientToCoreConnection::sendMessage(std::uint32_t group, const void* payload, std::size_t payloadSize)
{
    return link.sendFrame(group, payload, payloadSize);
}

void ClientToCoreConnection::connectionMade()
{
    // Set before the request goes out, because messageReceived takes a handshake answer only in
    // this state. A timeout of 0 or less means waiting without limit.
    state = ConnectionState::handshaking;
    sendHandshakeRequest();
    if (handshakeTimeoutMs > 0)
        startTimer(handshakeTimeoutMs);
}

void ClientToCoreConnection::sendHandshakeRequest()
{
    HandshakeRequest request;
    request.version = getCurrentProtocolVersion();
    sendMessage(toUint(MessageGroup::handshake), request.encode());
    LOG_INFO("Sent handshake request (protocol v{}.{})", request.version.major, request.version.minor);
}

void ClientToCoreConnection::connectionLost()
{
    stopTimer();
    state = ConnectionState::disconnected;
    listeners.call([](Listener& l) { l.connectionLost(); });
}

void ClientToCoreConnection::messageReceived(juce::MemoryBlock& body)
{
    const auto message = splitMessage(body);
    if (!message)
        return;
    const auto group = message->group;
    const auto payload = message->payload;

    // Only an answer awaited in this state is handled here. Other groups reach the listeners even
    // during the handshake, and so does a handshake message that comes after it.
    if (state == ConnectionState::handshaking && group == toUint(MessageGroup::handshake))
    {
        handleHandshakeResponse(payload);
        return;
    }

    listeners.call([this, group, payload](Listener& l) { l.messageReceived(*this, group, payload); });
}

void ClientToCoreConnection::handleHandshakeResponse(Payload payload)
{
    const auto response = HandshakeResponse::decode(payload);
    // An undecodable answer leaves the state and the timer as they are: a valid one can still
    // follow, otherwise the timeout, if set, closes the connection.
    if (!response)
    {
        LOG_ERROR("Received invalid handshake response (size: {})", payload.size());
        return;
    }

    LOG_INFO("Received handshake response: status={}, protocol v{}.{}", response->status,
             response->version.major, response->version.minor);

    stopTimer();
    if (response->status == HandshakeResponse::accepted)
    {
        // Changed before the call, so listeners already see the connected state.
        state = ConnectionState::connected;
        listeners.call([](Listener& l) { l.handshakeCompleted(); });
        return;
    }

    LOG_ERROR("Handshake failed with status: {}", response->status);
    state = ConnectionState::failed;
    disconnect();
}

void ClientToCoreConnection::timerCallback()
{
    // JUCE timers repeat, so stopping here makes the timeout fire once per handshake.
    stopTimer();
    if (state != ConnectionState::handshaking)
        return;
    LOG_ERROR("Core did not answer the handshake within {} ms; closing the connection", handshakeTimeoutMs);
    state = ConnectionState::failed;
    disconnect();
}

juce::String getPeerHostName(const ClientToCoreConnection& connection)
{
    if (!connection.isConnected())
        return {};
    // A peer on this machine is reported by the loopback address even when it was reached under
    // another name. Without a connection the result is empty.
    if (connection.connectedHost == "127.0.0.1" || connection.link.isPeerOnThisMachine())
        return "127.0.0.1";
    return connection.connectedHost;
}

} // namespace selvane::v2::CoreConnection

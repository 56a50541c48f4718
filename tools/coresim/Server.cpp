/*
 * Accepts clients on a background thread and passes them to the message thread, which turns each
 * socket into a connection and tells the listeners. The accept thread wraps a socket in a posted
 * message that runs later. A shared token joins the thread, the queued messages and the server, so
 * a message that arrives after a stop finds it no longer live and delivers nothing.
 */
#include "coresim/Server.h"

#include "common/log/Log.h"

#include <juce_events/juce_events.h>

#include <pthread.h>

#include <algorithm>

namespace selvane::coresim
{

using namespace v2::CoreConnection;

namespace
{
// The accept thread wakes this often to see whether it should stop.
constexpr int acceptPollMs = 200;
} // namespace

// Shared by the server, the accept thread and queued messages, so the flag can still be read after
// the server has gone. `server` may be used only while `live` is true.
struct Server::Token
{
    explicit Token(Server& s)
        : server(s)
    {
    }
    Server& server;
    std::atomic<bool> live{true};
};

class Server::AcceptedMessage final : public juce::MessageManager::MessageBase
{
public:
    AcceptedMessage(std::shared_ptr<Token> token_, TcpSocket socket_)
        : token(std::move(token_))
        , socket(std::move(socket_))
    {
    }

    void messageCallback() override
    {
        if (token->live)
            token->server.clientAccepted(std::move(socket));
    }

private:
    std::shared_ptr<Token> token;
    TcpSocket socket; // closed with the message when it is not delivered
};

Server::Server() = default;

Server::~Server()
{
    stop();
}

bool Server::start(const juce::String& address, int port)
{
    // A second start drops the clients of the first, even when the new address then fails.
    stop();
    juce::String error;
    if (!listener.open(address, port, error))
    {
        LOG_ERROR("Core server cannot listen on {}:{}: {}", address, port, error);
        return false;
    }
    LOG_INFO("Core server listening on {}:{}", address, listener.getPort());

    token = std::make_shared<Token>(*this);
    acceptor = std::thread(
        [this, t = token]
        {
            pthread_setname_np(pthread_self(), "CoreSimAccept");
            while (t->live)
            {
                auto socket = listener.accept(acceptPollMs);
                if (socket.isValid() && t->live)
                    (new AcceptedMessage(t, std::move(socket)))->post();
            }
        });
    return true;
}

void Server::stop()
{
    // The flag goes down before the wake-up, or the loop would go round again on the shut-down
    // socket. Closing waits for the join, because the thread still uses the listener's handle
    // until then.
    if (token != nullptr)
        token->live = false;
    listener.interrupt();
    if (acceptor.joinable())
        acceptor.join();
    token.reset();
    listener.close();

    while (!connections.empty())
        disconnect(*connections.back());
}

void Server::clientAccepted(TcpSocket socket)
{
    connections.push_back(std::make_unique<CoreToClientConnection>(*this, std::move(socket), handshake,
                                                                   compatibility, maxBodySize, rawTap));
    auto& connection = *connections.back();
    listeners.call([&connection](Listener& l) { l.clientConnected(connection); });
}

void Server::disconnect(CoreToClientConnection& connection)
{
    connection.closeLink();
    connectionEnded(connection);
}

void Server::connectionEnded(CoreToClientConnection& connection)
{
    const auto found = std::find_if(connections.begin(), connections.end(),
                                    [&connection](const auto& c) { return c.get() == &connection; });
    if (found == connections.end())
        return;
    // Keep the object alive through the calls, then let it go.
    auto owned = std::move(*found);
    // Erased before the listeners are called, so `getConnections` no longer lists the connection
    // while they run.
    connections.erase(found);
    listeners.call([&connection](Listener& l) { l.clientDisconnected(connection); });
}

std::vector<CoreToClientConnection*> Server::getConnections() const
{
    std::vector<CoreToClientConnection*> result;
    for (const auto& c : connections)
        result.push_back(c.get());
    return result;
}

} // namespace selvane::coresim

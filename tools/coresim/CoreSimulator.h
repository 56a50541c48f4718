#pragma once

// A Core for tests and demonstrations: listens on 127.0.0.1, speaks the framing and the
// handshake, records what each client sent, dispatches messages to one handler per message
// group, and can send anything, well-formed or not. Everything runs on the message thread;
// tests start it in-process, the standalone `selvane-core-sim` runs the same code.

#include "coresim/ConnectionHandshakeManager.h"
#include "coresim/CoreToClientConnection.h"
#include "coresim/Server.h"

#include "corelink/connection/FrameReader.h"
#include "corelink/connection/Protocol.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace selvane::ServiceDiscovery
{
class ServiceAnnouncer;
}

namespace selvane::coresim
{

/** One message a client sent: its group and payload. */
struct ReceivedMessage
{
    std::uint32_t group = 0;
    juce::MemoryBlock payload;
};

/** What the simulator does to a client right after an accepted handshake (for trying the program
    by hand; tests call the fault methods of SimulatedClient directly). */
enum class FaultAfterHandshake
{
    none,
    oversizeHeader,          ///< a header claiming 0x7FFFFFFF bytes
    badMagic,                ///< a header with a wrong magic
    truncatedFrameThenClose, ///< half a frame, then the link is closed
    close,                   ///< the link is closed
    craftedTreeCount,        ///< a full copy of CHANNELS whose tree claims 0x7FFFFFFF children
};

class CoreSimulator;
class RequestHandler;
class ShowStoreMirror;
class SimulatedMetering;
class TreeSyncHandler;

/** The simulator's record of one client link, kept after the link has ended. */
class SimulatedClient
{
public:
    using HandshakeState = CoreToClientConnection::HandshakeState;

    int getIndex() const { return index; }
    juce::String getPeerName() const { return peerName; }
    /** True until the link ends, whichever side ends it. */
    bool isOpen() const { return connection != nullptr; }
    HandshakeState getHandshakeState() const { return handshakeState; }
    bool isHandshakeCompleted() const { return handshakeState == HandshakeState::completed; }

    /** Every message the client sent, handshake request included, in order. */
    const std::vector<ReceivedMessage>& getMessages() const { return messages; }
    std::vector<ReceivedMessage> getMessages(std::uint32_t group) const;
    /** Every byte the client sent, as it came off the socket. */
    const juce::MemoryBlock& getReceivedBytes() const { return receivedBytes; }

    bool sendMessage(std::uint32_t group, const juce::MemoryBlock& payload);
    bool sendMessage(std::uint32_t group, const void* payload, std::size_t payloadSize);
    bool sendRawBytes(const juce::MemoryBlock& bytes);

    /** Answers a handshake left pending (HandshakeReply::noReply). */
    bool acceptHandshake(std::size_t extraBytes = 0);
    bool refuseHandshake(std::uint8_t status);
    /** A group-0 message of `payloadSize` zero bytes: too short for a handshake reply when under 12. */
    bool sendShortHandshakeReply(std::size_t payloadSize);

    /** Faults. */
    bool sendOversizeHeader(std::uint32_t claimedLength = 0x7FFFFFFF);
    bool sendBadMagic();
    /** A frame whose body has fewer bytes than a message group needs. */
    bool sendShortBody(std::size_t bodySize);
    /** A header claiming `claimedLength` body bytes, `bodyBytesSent` of them, then the link is closed. */
    bool sendTruncatedFrameThenClose(std::uint32_t claimedLength, std::size_t bodyBytesSent);

    /** The Core closes the link. */
    void close();

private:
    friend class CoreSimulator;

    SimulatedClient(CoreSimulator& owner, CoreToClientConnection& connection, int index);

    CoreSimulator& simulator;
    CoreToClientConnection* connection; // null once the link has ended
    const int index;
    const juce::String peerName;
    HandshakeState handshakeState = HandshakeState::pending;
    std::vector<ReceivedMessage> messages;
    juce::MemoryBlock receivedBytes;
};

class CoreSimulator : private Server::Listener,
                      private CoreToClientConnection::Listener,
                      private ConnectionHandshakeManager::Listener
{
public:
    /** Takes the messages of one or more groups (the requests of group 2 by default; the tree
        synchronisation plugs in here too). */
    class MessageGroupHandler
    {
    public:
        virtual ~MessageGroupHandler() = default;
        virtual void messageReceived(SimulatedClient& client, std::uint32_t group, Payload payload) = 0;
        virtual void handshakeCompleted(SimulatedClient& client) { juce::ignoreUnused(client); }
        virtual void clientDisconnected(SimulatedClient& client) { juce::ignoreUnused(client); }
    };

    /** The DNS-SD announcement of the simulator ("_selvane._tcp", TXT "version", "description",
        "name" and "protocolVersion", the last from the handshake's Core version). */
    struct Announcement
    {
        bool enabled = false;
        juce::String serviceName = "Selvane Core Simulator";
        juce::String version = "1.0.0";
        juce::String name = "Core Simulator";
        juce::String description = "Selvane Core simulator";
    };

    struct Settings
    {
        juce::String address = "127.0.0.1";
        int port = 0; ///< 0 picks a free port
        HandshakeBehaviour handshake;
        FaultAfterHandshake faultAfterHandshake = FaultAfterHandshake::none;
        std::size_t maxBodySize = v2::CoreConnection::defaultMaxBodySize;
        /** Keep every message and raw byte of every client (off for long runs and benchmarks). */
        bool recordTraffic = true;
        /** Answer show, snapshot and OSC requests (the RequestHandler serves group 2). */
        bool answerRequests = true;
        /** Hold the Core's synchronised trees and keep clients in step with them (the
            TreeSyncHandler serves group 1 and sends full copies after each handshake; the trees
            follow the request handler's store of shows, see ShowStoreMirror). Off by
            default so that tests of the link alone see only their own traffic; the program
            turns it on. */
        bool synchroniseTrees = false;
        /** Announced from `start` to `stop` when enabled. */
        Announcement announcement;
    };

    CoreSimulator();
    explicit CoreSimulator(const Settings& settings);
    ~CoreSimulator() override;
    CoreSimulator(const CoreSimulator&) = delete;
    CoreSimulator& operator=(const CoreSimulator&) = delete;

    /** Starts listening, then announces the service when enabled; false with an ERROR line when
        the address cannot be bound. */
    bool start();
    /** Withdraws the announcement, closes every client and stops listening. */
    void stop();
    bool isRunning() const { return server.isRunning(); }
    int getPort() const { return server.getPort(); }

    const Settings& getSettings() const { return settings; }
    /** Fault switches of the handshake; they apply to clients that connect from now on. */
    void setHandshakeBehaviour(const HandshakeBehaviour& behaviour);
    void setHandshakeReply(HandshakeReply reply);
    void setFaultAfterHandshake(FaultAfterHandshake fault) { settings.faultAfterHandshake = fault; }

    /** Every client that ever connected, oldest first. */
    int getNumClients() const { return static_cast<int>(clients.size()); }
    SimulatedClient& getClient(int index);
    /** The newest client, or null before the first one. */
    SimulatedClient* getLatestClient() { return clients.empty() ? nullptr : clients.back().get(); }
    int getNumOpenClients() const;

    /** Sends a message to every open client whose handshake has completed; returns how many got it. */
    int broadcast(std::uint32_t group, const juce::MemoryBlock& payload);

    /** The Core's answers to requests (installed for group 2 unless the settings say otherwise). */
    RequestHandler& getRequestHandler() { return *requestHandler; }
    /** The Core's meter stream. */
    SimulatedMetering& getMetering() { return *metering; }
    /** The Core's synchronised trees; null when the settings leave them out. */
    TreeSyncHandler* getTreeSync() { return treeSync.get(); }

    /** Sends the OSC status text (group 6) to every client past the handshake, and to each client
        that completes it later; returns how many got it now. */
    int setOscStatus(const juce::String& text);
    /** Sends OSC data text (group 4) to every client past the handshake; returns how many got it. */
    int sendOscData(const juce::String& text);

    /** The announcer while the simulator announces itself, else null. */
    const ServiceDiscovery::ServiceAnnouncer* getAnnouncer() const { return announcer.get(); }
    /** True once the DNS-SD daemon has confirmed the announcement. */
    bool isAnnounced() const;
    /** The "protocolVersion" TXT value: the handshake's Core version as "major.minor". */
    juce::String getProtocolVersionText() const;

    /** The handler of a group (not owned); null removes it. One handler may serve several groups. */
    void setHandler(std::uint32_t group, MessageGroupHandler* handler);
    /** Removes a handler from every group it serves. */
    void removeHandler(MessageGroupHandler* handler);

private:
    friend class SimulatedClient;

    // Server::Listener
    void clientConnected(CoreToClientConnection& connection) override;
    void clientDisconnected(CoreToClientConnection& connection) override;
    // CoreToClientConnection::Listener
    void messageReceived(CoreToClientConnection& connection, std::uint32_t group, Payload payload) override;
    // ConnectionHandshakeManager::Listener
    void handshakeCompleted(CoreToClientConnection& connection) override;
    void handshakeFailed(CoreToClientConnection& connection, const juce::String& reason) override;

    SimulatedClient* findClient(const CoreToClientConnection& connection);
    std::vector<MessageGroupHandler*> distinctHandlers() const;
    void applyFaultAfterHandshake(SimulatedClient& client);

    Settings settings;
    Server server;
    ConnectionHandshakeManager handshakeManager;
    std::vector<std::unique_ptr<SimulatedClient>> clients;
    std::map<std::uint32_t, MessageGroupHandler*> handlers;
    std::unique_ptr<RequestHandler> requestHandler;
    std::unique_ptr<SimulatedMetering> metering;
    std::unique_ptr<TreeSyncHandler> treeSync;
    std::unique_ptr<ShowStoreMirror> storeMirror; // the store's state in treeSync's trees
    std::optional<juce::String> oscStatus;
    std::unique_ptr<ServiceDiscovery::ServiceAnnouncer> announcer;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace selvane::coresim

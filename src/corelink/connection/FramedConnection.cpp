/*
 * Runs one link on two threads: a reader thread turns socket bytes into events, and the message
 * thread delivers them to the owner's callbacks. `open` creates a Session that the owner, the
 * reader and each posted message share, so it lasts until the last of them lets go. Its atomic
 * flags carry the signals between them: `close` stops the reader and mutes events still queued,
 * and the reader tells the sending side that the link has ended. Sending does not use the queue;
 * it writes to the socket on the caller's thread, under `writeLock`.
 */
#include "corelink/connection/FramedConnection.h"

#include "corelink/connection/LittleEndian.h"

#include "common/log/Log.h"

#include <juce_events/juce_events.h>

#include <pthread.h>

#include <atomic>
#include <vector>

namespace selvane::v2::CoreConnection
{

namespace
{

constexpr std::size_t readChunkSize = 64 * 1024;
// The reader wakes this often to see whether it should stop, even when no bytes come.
constexpr int readerPollMs = 250;

} // namespace

// A queued message can outlive the FramedConnection, so it holds this state and tests `live`
// before it follows `owner`. The settings are copies, so a later `setMaxBodySize` or `setRawTap`
// leaves a running link as it is, and the reader needs no lock to read them.
struct FramedConnection::Session
{
    Session(FramedConnection& owner_, TcpSocket& socket_, juce::String peerName_, std::size_t maxBodySize_,
            bool rawTap_)
        : owner(owner_)
        , socket(socket_)
        , peerName(std::move(peerName_))
        , maxBodySize(maxBodySize_)
        , rawTap(rawTap_)
    {
    }

    FramedConnection& owner; // reached only on the message thread while `live`
    TcpSocket& socket;       // stays in place until the reader has been joined
    const juce::String peerName;
    const std::size_t maxBodySize;
    const bool rawTap;

    std::atomic<bool> live{true};      // posted events are delivered only while set
    std::atomic<bool> stopping{false}; // the owner closes the link: the reader ends quietly
    std::atomic<bool> peerGone{false}; // the reader saw the end of the link
    bool writeFailed = false;          // guarded by the owner's writeLock
};

// One event on its way to the message thread. `post` hands the object to JUCE's message queue,
// which releases it after delivery, so it is created with a bare `new` and not deleted here.
class FramedConnection::SessionMessage final : public juce::MessageManager::MessageBase
{
public:
    enum class Kind
    {
        made,
        frame,
        bytes,
        lost,
    };

    SessionMessage(std::shared_ptr<Session> session_, Kind kind_, juce::MemoryBlock data_ = {})
        : session(std::move(session_))
        , kind(kind_)
        , data(std::move(data_))
    {
    }

    void messageCallback() override
    {
        // Keep the session while the owner may destroy itself inside the callback.
        const auto keep = session;
        // `live` is cleared only on this same thread, so it cannot change between this test and
        // the start of the callback.
        if (!keep->live)
            return;
        auto& callbacks = keep->owner.callbacks;
        switch (kind)
        {
        case Kind::made:
            callbacks.connectionMade();
            break;
        case Kind::frame:
            callbacks.messageReceived(data);
            break;
        case Kind::bytes:
            callbacks.bytesReceived(payloadOf(data));
            break;
        case Kind::lost:
            keep->live = false;
            callbacks.connectionLost();
            break;
        }
    }

private:
    std::shared_ptr<Session> session;
    Kind kind;
    juce::MemoryBlock data;
};

FramedConnection::FramedConnection(Callbacks& callbacks_, juce::String threadName_)
    : callbacks(callbacks_)
    , threadName(std::move(threadName_))
{
}

FramedConnection::~FramedConnection()
{
    close();
}

void FramedConnection::open(TcpSocket newSocket, const juce::String& newPeerName)
{
    // The old reader uses `socket` by reference, so it must be joined before the member is
    // replaced. Assigning to a `std::thread` that is still joinable would also end the program.
    close();
    socket = std::move(newSocket);
    peerName = newPeerName;
    peerHost = socket.getPeerHost();
    peerOnThisMachine = socket.isPeerOnThisMachine();
    session = std::make_shared<Session>(*this, socket, peerName, maxBodySize, rawTap);

    (new SessionMessage(session, SessionMessage::Kind::made))->post();

    // The made event is queued before the reader exists, so it comes ahead of any frame. The
    // lambda's own copy of the session keeps it alive for the whole of `readLoop`.
    reader = std::thread(
        [s = session, name = threadName.substring(0, 15)]
        {
            pthread_setname_np(pthread_self(), name.toRawUTF8());
            readLoop(s);
        });
}

void FramedConnection::close()
{
    if (session != nullptr)
    {
        session->live = false;
        session->stopping = true;
    }
    // The socket is only shut down here, since the reader may still be using it. Closing it waits
    // for the join, and for `writeLock`, so that a write under way on another thread keeps its
    // socket until it returns.
    socket.shutdown();
    if (reader.joinable())
        reader.join();
    {
        const std::lock_guard lock(writeLock);
        socket.close();
    }
    session.reset();
}

bool FramedConnection::isOpen() const
{
    return socket.isValid() && session != nullptr && !session->peerGone;
}

bool FramedConnection::sendFrame(std::uint32_t group, const void* payload, std::size_t payloadSize)
{
    // The length field counts the 4 group bytes and is read as signed by FrameReader, so the
    // largest payload is 2147483643 bytes. A payload of 10 bytes gives the length 14 and 22 bytes
    // on the wire.
    if (payloadSize > 0x7FFFFFFF - 4)
    {
        LOG_ERROR("Message of {} bytes is too large to send to {}", payloadSize, peerName);
        return false;
    }
    std::uint8_t header[frameHeaderSize + 4];
    LittleEndian::writeUint32(header, frameMagic);
    LittleEndian::writeUint32(header + 4, static_cast<std::uint32_t>(payloadSize + 4));
    LittleEndian::writeUint32(header + 8, group);
    return write(header, sizeof(header), payload, payloadSize);
}

bool FramedConnection::sendRaw(const void* data, std::size_t size)
{
    return write(data, size, nullptr, 0);
}

bool FramedConnection::write(const void* first, std::size_t firstSize, const void* second,
                             std::size_t secondSize)
{
    // Held for the whole frame, so that frames sent from two threads cannot mix on the wire.
    const std::lock_guard lock(writeLock);
    if (!socket.isValid() || session == nullptr || session->peerGone)
    {
        LOG_DEBUG("Nothing sent to {}: the link is not open", peerName);
        return false;
    }

    const auto error = socket.writeAll(first, firstSize, second, secondSize);
    if (error.isEmpty())
        return true;

    // Further writes can fail before the reader sets `peerGone`; the flag keeps this to one ERROR
    // line per link.
    if (!session->writeFailed)
    {
        session->writeFailed = true;
        LOG_ERROR("Sending {} bytes to {} failed: {}; closing the connection", firstSize + secondSize,
                  peerName, error);
    }
    // Part of a frame may be on the wire: the stream cannot be continued.
    socket.shutdown();
    return false;
}

void FramedConnection::readLoop(const std::shared_ptr<Session>& self)
{
    struct Poster final : FrameReader::Handler
    {
        explicit Poster(const std::shared_ptr<Session>& s)
            : session(s)
        {
        }

        void frameReceived(juce::MemoryBlock&& body) override
        {
            (new SessionMessage(session, SessionMessage::Kind::frame, std::move(body)))->post();
        }

        void emptyFrameSkipped(std::int32_t length) override
        {
            if (length < 0)
                LOG_WARNING("Frame from {} has the length {}; nothing delivered", session->peerName, length);
        }

        const std::shared_ptr<Session>& session;
    } poster(self);

    auto& session = *self;
    FrameReader frames(session.maxBodySize);
    std::vector<std::uint8_t> buffer(readChunkSize);
    bool lost = false;

    while (!session.stopping)
    {
        if (!session.socket.waitReadable(readerPollMs))
            continue;
        juce::String error;
        const auto received = session.socket.read(buffer.data(), buffer.size(), error);
        // `close` shuts the socket down, which can end the read with 0 or an error. Without this
        // test the owner's own closing would be logged as a fault of the link.
        if (session.stopping)
            break;
        if (received < 0)
        {
            LOG_WARNING("Reading from {} failed: {}", session.peerName, error);
            lost = true;
            break;
        }
        // Zero means the peer ended the stream. Between two frames that is an orderly end,
        // reported as a loss but without an ERROR line.
        if (received == 0)
        {
            if (frames.getHeaderBytesReceived() > 0)
                LOG_ERROR("Connection to {} closed part-way through a frame header ({} of {} bytes); "
                          "the frame is dropped",
                          session.peerName, frames.getHeaderBytesReceived(), frameHeaderSize);
            else if (frames.isMidFrame())
                LOG_ERROR("Connection to {} closed part-way through a frame ({} of {} body bytes); "
                          "the frame is dropped",
                          session.peerName, frames.getBodyBytesReceived(), frames.getBodyBytesExpected());
            lost = true;
            break;
        }

        const auto size = static_cast<std::size_t>(received);
        if (session.rawTap)
            (new SessionMessage(self, SessionMessage::Kind::bytes, juce::MemoryBlock(buffer.data(), size)))
                ->post();

        // Bodies completed ahead of the fault in the same chunk are already posted, so they are
        // queued before the loss.
        if (const auto fault = frames.feed(buffer.data(), size, poster))
        {
            if (fault.kind == FrameReader::Error::Kind::tooLarge)
                LOG_ERROR("Frame from {} claims a body of {} bytes, more than the limit of {}; closing the "
                          "connection",
                          session.peerName, fault.value, frames.getMaxBodySize());
            else
                LOG_ERROR("Frame from {} starts with 0x{:08X} instead of the magic 0x{:08X}; closing the "
                          "connection",
                          session.peerName, fault.value, frameMagic);
            lost = true;
            break;
        }
    }

    if (lost && !session.stopping)
    {
        // Set before the event is posted, so `isOpen` is false and writes are refused even while
        // earlier frames still wait for delivery.
        session.peerGone = true;
        session.socket.shutdown();
        (new SessionMessage(self, SessionMessage::Kind::lost))->post();
    }
}

} // namespace selvane::v2::CoreConnection

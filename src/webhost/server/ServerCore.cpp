#include "webhost/server/ServerCore.h"

#include "webhost/server/BridgeScript.h"
#include "webhost/server/HttpSession.h"
#include "webhost/server/PageJson.h"
#include "webhost/server/Routes.h"

#include "common/log/Log.h"

#include <juce_events/juce_events.h>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace selvane::web::detail
{

// Opens no socket yet. The work guard keeps io.run() from returning while nothing is pending. The
// object must be owned by a shared_ptr: requestResource and requestCall use weak_from_this, and
// without such an owner their work would find no server and do nothing.
ServerCore::ServerCore(const Options& optionsToUse)
    : options(optionsToUse)
    , registry(optionsToUse)
    , secret(randomHex(32))
    , work(asio::make_work_guard(io))
{
}

// Destroying a std::thread that is still joinable ends the program, and handlers on that thread
// use this object, so it is joined before the members go.
ServerCore::~ServerCore()
{
    stop();
}

// The port is 0 until start has bound the socket, so an address made earlier leads nowhere.
std::string ServerCore::getOrigin() const
{
    return "http://127.0.0.1:" + std::to_string(port.load());
}

bool ServerCore::start()
{
    // A repeated call changes nothing: it gives true while the server runs, and false after a
    // failed start or a stop.
    if (started)
        return running;
    started = true;

    // Opened close-on-exec from the start: a child process started meanwhile (the web view's)
    // must not inherit the listening socket.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
    {
        LOG_ERROR("The bridge server cannot open a socket: {}", std::strerror(errno));
        return false;
    }
    boost::system::error_code ec;
    acceptor.assign(tcp::v4(), fd, ec);
    // Until assign succeeds the descriptor is ours to close; afterwards the acceptor owns it, so
    // the later failure path closes the acceptor instead.
    if (ec)
    {
        ::close(fd);
        LOG_ERROR("The bridge server cannot use its socket: {}", ec.message());
        return false;
    }
    // Port 0 lets the system choose a free port, which local_endpoint then reports. Each step runs
    // only if the one before succeeded, so ec keeps the first error.
    acceptor.bind(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0), ec);
    if (!ec)
        acceptor.listen(asio::socket_base::max_listen_connections, ec);
    tcp::endpoint local;
    if (!ec)
        local = acceptor.local_endpoint(ec);
    if (ec)
    {
        LOG_ERROR("The bridge server cannot listen on 127.0.0.1: {}", ec.message());
        boost::system::error_code ignored;
        acceptor.close(ignored);
        return false;
    }

    // The order matters: getOrigin reads port, and guard and script must be complete before the
    // thread starts, because sessions read them without a lock.
    port = local.port();
    guard = GuardSettings{"127.0.0.1:" + std::to_string(port.load()), getOrigin(), secret};
    script = makeBridgeScript(options, registry.getNames());
    // Set before the first connection can be served, since work on the message thread is dropped
    // while this is false.
    running = true;
    acceptNext();
    thread = std::thread([this] { runIo(); });
    LOG_INFO("The bridge server listens on 127.0.0.1:{} with {} native functions", port.load(),
             registry.getNames().size());
    return true;
}

void ServerCore::runIo()
{
    pthread_setname_np(pthread_self(), "BridgeServer");
    // An exception from a handler leaves io.run(), which may then simply be called again; one
    // failed handler does not end the server. A normal return comes after io.stop(), because of
    // the work guard.
    for (;;)
    {
        try
        {
            io.run();
            return;
        }
        catch (const std::exception& e)
        {
            LOG_ERROR("The bridge server's I/O thread caught: {}", e.what());
        }
    }
}

// Does nothing before start or on a second call. started and stopped are plain bools, so start and
// stop belong on one thread, and not on the I/O thread, which is joined here.
void ServerCore::stop()
{
    if (!started || stopped)
        return;
    stopped = true;
    // Cleared first, so that new events and work still queued on the message thread are dropped
    // during the shutdown. The old value tells whether there is a running server to log about.
    const bool wasRunning = running.exchange(false);
    io.stop();
    if (thread.joinable())
        thread.join();

    // The I/O thread has ended: its state is ours now.
    boost::system::error_code ignored;
    acceptor.close(ignored);
    // Something else may still share a session, so its socket is closed outright instead of
    // waiting for the last owner to go.
    for (auto& [raw, session] : sessions)
        session->closeSocket();
    sessions.clear();
    streams.clear();
    if (wasRunning)
        LOG_INFO("The bridge server on port {} stopped", port.load());
}

std::string ServerCore::makeBootAddress()
{
    auto token = randomHex(32);
    const auto address = getOrigin() + std::string(routes::boot) + token;
    std::lock_guard lock(bootMutex);
    bootTokens.push_back(std::move(token));
    return address;
}

bool ServerCore::consumeBootToken(std::string_view token)
{
    // Search and removal share one lock, so of two requests with the same token only one succeeds.
    // The search goes on after a match, so its length does not depend on the token's place.
    std::lock_guard lock(bootMutex);
    auto found = bootTokens.end();
    for (auto it = bootTokens.begin(); it != bootTokens.end(); ++it)
        if (constantTimeEquals(*it, token))
            found = it;
    if (found == bootTokens.end())
        return false;
    bootTokens.erase(found);
    return true;
}

// Waits until the listening socket is readable, then takes one connection by hand. Each completed
// wait sets up the next one, directly or through the timer, so one wait is pending at a time.
void ServerCore::acceptNext()
{
    acceptor.async_wait(
        tcp::acceptor::wait_read,
        [this](const boost::system::error_code& ec)
        {
            if (ec)
                return; // closed
            // accept4 gives the connection close-on-exec at once (Asio's accept does not).
            const int fd =
                ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                accepted(fd);
            else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            {
                LOG_WARNING("The bridge server could not accept a connection: {}", std::strerror(errno));
                if (errno == EMFILE || errno == ENFILE)
                {
                    // The queue stays readable: wait before trying again instead of spinning.
                    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(100));
                    // The handler holds the timer: destroying it would cancel the wait. The timer
                    // calls acceptNext later, so this path must return instead of falling through
                    // to a second call.
                    timer->async_wait([this, timer](const boost::system::error_code&) { acceptNext(); });
                    return;
                }
            }
            acceptNext();
        });
}

void ServerCore::accepted(int fd)
{
    // Sends small writes at once instead of holding them back until earlier data is acknowledged.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    tcp::socket socket(io);
    boost::system::error_code ec;
    socket.assign(tcp::v4(), fd, ec);
    if (ec)
    {
        ::close(fd);
        return;
    }
    auto session = std::make_shared<HttpSession>(*this, std::move(socket));
    // Entered before start, so that a session which ends at once and calls forget finds its entry
    // to remove.
    sessions.emplace(session.get(), session);
    session->start();
}

std::uint64_t ServerCore::openStream(const std::shared_ptr<HttpSession>& session)
{
    // Ids begin at 1 and are not reused, so a late result for a closed stream cannot reach a newer
    // one. The map holds a weak pointer and does not keep the session alive.
    const auto id = ++lastStreamId;
    streams.emplace(id, session);
    return id;
}

Frame ServerCore::makeFrame(const juce::var& message)
{
    const auto json = writeJson(message);
    if (json.replacedValues > 0)
        LOG_WARNING("A message to the page held {} values without a JSON form; they read as null",
                    json.replacedValues);
    // An empty line ends a Server-Sent Events message. writeJson escapes line breaks inside
    // strings, so the JSON stays on its one data line.
    return std::make_shared<const std::string>("data: " + json.text + "\n\n");
}

void ServerCore::emitEvent(const juce::Identifier& eventId, const juce::var& payload)
{
    if (!running)
        return;
    auto* message = new juce::DynamicObject();
    // DynamicObject is reference counted; the holder owns it from here and frees it on return. The
    // text is made on the calling thread, so the I/O thread never touches the payload.
    const juce::var holder(message);
    message->setProperty("kind", "event");
    message->setProperty("eventId", eventId.toString());
    message->setProperty("payload", payload);
    deliver(std::nullopt, makeFrame(holder));
}

void ServerCore::deliverResult(std::uint64_t stream, juce::int64 callId, const CallResult& result)
{
    if (!running)
        return;
    auto* message = new juce::DynamicObject();
    const juce::var holder(message);
    // A call without an answer still sends its callId, so the page learns that it has ended.
    message->setProperty("kind", result.answered ? "result" : "noResult");
    message->setProperty("callId", callId);
    if (result.answered)
        message->setProperty("result", result.value);
    deliver(stream, makeFrame(holder));
}

void ServerCore::deliver(std::optional<std::uint64_t> stream, Frame frame)
{
    asio::post(io,
               [this, stream, frame = std::move(frame)]
               {
                   if (stream)
                   {
                       // The stream may have closed while the frame was on its way; the frame is
                       // then dropped.
                       const auto found = streams.find(*stream);
                       if (found != streams.end())
                           if (auto session = found->second.lock())
                               session->pushFrame(frame);
                       return;
                   }
                   // A copy: a stream that falls too far behind closes and leaves the map.
                   for (const auto& [id, weak] : std::map(streams))
                       if (auto session = weak.lock())
                           session->pushFrame(frame);
               });
}

bool ServerCore::requestResource(const std::shared_ptr<HttpSession>& session, const juce::String& path)
{
    return juce::MessageManager::callAsync(
        [weakCore = weak_from_this(), weakSession = std::weak_ptr<HttpSession>(session), path]
        {
            const auto self = weakCore.lock();
            // The server may have stopped or gone between the request and this moment; the session
            // then gets no answer from here.
            if (!self || !self->running)
                return;
            auto answer = self->provide(path);
            asio::post(self->io,
                       [weakSession, answer = std::move(answer)]() mutable
                       {
                           if (const auto target = weakSession.lock())
                               target->answerResource(std::move(answer));
                       });
        });
}

// Without a provider or a resource the default ResourceAnswer stands: status 404 and an empty
// body. Exceptions become a 500 here, so they do not escape into the message loop.
ResourceAnswer ServerCore::provide(const juce::String& path)
{
    const auto& provider = options.getResourceProvider();
    if (!provider)
        return {};
    std::optional<Resource> resource;
    try
    {
        resource = provider(path);
    }
    catch (const std::exception& e)
    {
        LOG_ERROR("The resource provider failed for {}: {}", path, e.what());
        return {500, "The page's resource could not be made.", "text/plain"};
    }
    catch (...)
    {
        LOG_ERROR("The resource provider failed for {}", path);
        return {500, "The page's resource could not be made.", "text/plain"};
    }
    if (!resource)
        return {};

    ResourceAnswer answer{
        200, std::string(reinterpret_cast<const char*>(resource->data.data()), resource->data.size()),
        resource->mimeType.toStdString()};
    // Only the exact path "/" gets the bridge script; the same HTML under another path goes out
    // unchanged. The prefix test also accepts "text/html; charset=utf-8".
    if (path == "/" && resource->mimeType.startsWithIgnoreCase("text/html"))
        answer.body = injectBridgeScript(answer.body);
    return answer;
}

bool ServerCore::requestCall(std::uint64_t stream, juce::int64 callId, const juce::String& name,
                             juce::Array<juce::var> arguments)
{
    return juce::MessageManager::callAsync(
        [weakCore = weak_from_this(), stream, callId, name, arguments = std::move(arguments)]
        {
            // Held for the whole call: a handler may stop or destroy the server's owner.
            const auto self = weakCore.lock();
            if (!self || !self->running)
                return;
            // The callback holds a weak pointer because a handler may answer after the server is
            // gone.
            const auto known = self->registry.invoke(name, arguments,
                                                     [weakCore, stream, callId](CallResult result)
                                                     {
                                                         if (const auto core = weakCore.lock())
                                                             core->deliverResult(stream, callId, result);
                                                     });
            if (!known)
                self->deliverResult(stream, callId, {});
        });
}

} // namespace selvane::web::detail

#pragma once

// The state of a running bridge server, shared between its owner (the message thread), its I/O
// thread and the work it hands to the message thread. Work on the message thread holds only a
// weak pointer and does nothing once the server has stopped.

#include "webhost/server/RequestGuard.h"

#include "bridge/kit/NativeCall.h"
#include "bridge/kit/WebOptions.h"

#include <juce_core/juce_core.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <utility> // before Asio, for g++ 12

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace selvane::web::detail
{

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

struct Limits
{
    /** The largest real call is a venue model upload: tens of MiB as Base64 in JSON. */
    static constexpr std::uint64_t maxBodyBytes = 64ull * 1024 * 1024;
    static constexpr std::uint32_t maxHeaderBytes = 16 * 1024;
    /** A page that stops reading its event stream loses the stream, not the program's memory. */
    static constexpr std::size_t maxStreamFrames = 65536;
    static constexpr std::size_t maxStreamBytes = 256ull * 1024 * 1024;
};

/** One text on the event stream ("data: ...\n\n"), shared by every stream it goes to. */
using Frame = std::shared_ptr<const std::string>;

/** What the resource provider answered, made ready for the I/O thread. */
struct ResourceAnswer
{
    unsigned status = 404;
    std::string body;
    std::string contentType;
};

class HttpSession;

class ServerCore : public std::enable_shared_from_this<ServerCore>
{
public:
    explicit ServerCore(const Options& options);
    ~ServerCore();

    bool start();
    void stop();

    int getPort() const { return port.load(); }
    std::string getOrigin() const;
    std::string makeBootAddress();
    /** Any thread. */
    void emitEvent(const juce::Identifier& eventId, const juce::var& payload);

    // For the sessions, on the I/O thread.
    asio::io_context& getIo() { return io; }
    const GuardSettings& getGuard() const { return guard; }
    bool consumeBootToken(std::string_view token);
    const std::string& getScript() const { return script; }
    const std::optional<juce::String>& getAllowedOrigin() const { return options.getAllowedOrigin(); }
    bool hasFunction(const juce::String& name) const { return registry.contains(name); }
    std::uint64_t openStream(const std::shared_ptr<HttpSession>& session);
    bool hasStream(std::uint64_t stream) const { return streams.count(stream) > 0; }
    void closeStream(std::uint64_t stream) { streams.erase(stream); }
    void forget(HttpSession* session) { sessions.erase(session); }
    /** Hands the request to the provider on the message thread; the answer comes back to the
        session on the I/O thread. False when the message thread cannot be reached. */
    bool requestResource(const std::shared_ptr<HttpSession>& session, const juce::String& path);
    /** Runs the call on the message thread; its end goes to the stream. */
    bool requestCall(std::uint64_t stream, juce::int64 callId, const juce::String& name,
                     juce::Array<juce::var> arguments);

    static Frame makeFrame(const juce::var& message);

private:
    void acceptNext();
    void accepted(int fd);
    void runIo();
    ResourceAnswer provide(const juce::String& path);
    /** Any thread. */
    void deliverResult(std::uint64_t stream, juce::int64 callId, const CallResult& result);
    void deliver(std::optional<std::uint64_t> stream, Frame frame);

    const Options options;
    const NativeFunctionRegistry registry;
    const std::string secret;

    asio::io_context io{1};
    asio::executor_work_guard<asio::io_context::executor_type> work;
    tcp::acceptor acceptor{io};
    std::thread thread;
    std::atomic<bool> running{false};
    bool started = false;
    bool stopped = false;
    std::atomic<int> port{0};
    GuardSettings guard;
    std::string script;

    std::mutex bootMutex;
    std::vector<std::string> bootTokens;

    // I/O thread only (and the stopping thread once the I/O thread has ended).
    std::unordered_map<HttpSession*, std::shared_ptr<HttpSession>> sessions;
    std::map<std::uint64_t, std::weak_ptr<HttpSession>> streams;
    std::uint64_t lastStreamId = 0;
};

} // namespace selvane::web::detail

#pragma once

// A browser's side of the bridge server for tests and benchmarks: plain blocking HTTP/1.1 over
// one keep-alive connection, and a reader of the event stream on a thread of its own. Blocking
// calls must not run on the message thread while the server needs it (resource requests): run
// them with runAway.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <utility> // before Asio, for g++ 12

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace selvane::test
{

namespace http = boost::beast::http;
using Reply = http::response<http::string_body>;

struct RequestSpec
{
    http::verb method = http::verb::get;
    std::string target = "/";
    std::string body;
    /** Unset: "127.0.0.1:<port>"; empty: no Host header. */
    std::optional<std::string> host;
    /** Unset: the server's own origin on POST, none on GET; empty: no Origin header. */
    std::optional<std::string> origin;
    /** Unset: the client's cookie; empty: no Cookie header. */
    std::optional<std::string> cookie;
};

class HttpTestClient
{
public:
    /** Connects at once. `cookie` is the whole "name=value" text, or empty for none. */
    HttpTestClient(int port, std::string cookie = {});

    Reply request(const RequestSpec& spec);
    Reply get(const std::string& target);
    /** One native call; `params` is the JSON text of the argument array. */
    Reply call(const std::string& stream, std::int64_t callId, const std::string& name,
               const std::string& params = "[]");

    static std::string callBody(const std::string& stream, std::int64_t callId, const std::string& name,
                                const std::string& params);

private:
    int port;
    std::string cookie;
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket{io};
    boost::beast::flat_buffer buffer;
};

/** Opens the boot address and gives the "name=value" of the cookie it sets (empty when none). */
std::string cookieFromBoot(int port, const std::string& bootAddress);

/** The data texts of an event stream, read on a thread of its own. */
class EventStreamReader
{
public:
    EventStreamReader(int port, const std::string& cookie);
    ~EventStreamReader();

    /** The HTTP status of the stream's answer (0 until it came). */
    unsigned getStatus() const;
    std::vector<std::string> getMessages() const;
    std::size_t count() const;
    /** Waits (without the message loop) until at least `wanted` messages came. */
    bool waitForCount(std::size_t wanted, std::chrono::milliseconds timeout) const;
    bool hasEnded() const { return ended; }
    /** The stream id of the "ready" message ("" until it came). */
    std::string getStreamId() const;
    /** Stops reading (the server's queue for it then fills up) or goes on. */
    void setPaused(bool shouldPause);

private:
    void run();

    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket{io};
    mutable std::mutex mutex;
    std::condition_variable resume;
    mutable std::condition_variable arrived;
    bool paused = false;
    unsigned status = 0;
    std::vector<std::string> messages;
    std::atomic<bool> ended{false};
    std::atomic<bool> stopping{false};
    std::thread thread;
};

/** Runs `work` on another thread while the message loop runs here, and gives its result. */
template <typename Work>
auto runAway(Work work, std::chrono::milliseconds timeout = std::chrono::milliseconds(20000))
{
    auto future = std::async(std::launch::async, std::move(work));
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    return future.get();
}

/** A message of the event stream as a var. */
juce::var parseMessage(const std::string& text);

} // namespace selvane::test

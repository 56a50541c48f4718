#include "webhost/support/HttpTestClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <sys/socket.h>

namespace selvane::test
{
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace
{

tcp::endpoint serverAt(int port)
{
    return {asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)};
}

} // namespace

HttpTestClient::HttpTestClient(int serverPort, std::string cookieText)
    : port(serverPort)
    , cookie(std::move(cookieText))
{
    socket.connect(serverAt(port));
    socket.set_option(tcp::no_delay(true));
}

Reply HttpTestClient::request(const RequestSpec& spec)
{
    http::request<http::string_body> request(spec.method, spec.target, 11);
    // `value_or` fills in only an unset field; one set to an empty string passes through, and the
    // test after it then leaves the header out. Origin and Cookie below work the same way.
    const auto host = spec.host.value_or("127.0.0.1:" + std::to_string(port));
    if (!host.empty())
        request.set(http::field::host, host);
    const auto origin = spec.origin.value_or(
        spec.method == http::verb::post ? "http://127.0.0.1:" + std::to_string(port) : "");
    if (!origin.empty())
        request.set(http::field::origin, origin);
    const auto cookieText = spec.cookie.value_or(cookie);
    if (!cookieText.empty())
        request.set(http::field::cookie, cookieText);
    if (spec.method == http::verb::post)
        request.set(http::field::content_type, "application/json");
    request.body() = spec.body;
    request.keep_alive(true);
    // Derives Content-Length from the body, so it must come after the body and the method are set.
    request.prepare_payload();
    http::write(socket, request);

    Reply reply;
    http::response_parser<http::string_body> parser;
    // 256 MiB, above Beast's default limit for responses; a longer body makes the read throw.
    parser.body_limit(256ull * 1024 * 1024);
    // A read may take in more bytes than this reply needs; `buffer` is a member so that they are
    // kept for the next one.
    http::read(socket, buffer, parser);
    return parser.release();
}

Reply HttpTestClient::get(const std::string& target)
{
    RequestSpec spec;
    spec.target = target;
    return request(spec);
}

std::string HttpTestClient::callBody(const std::string& stream, std::int64_t callId, const std::string& name,
                                     const std::string& params)
{
    // Nothing is escaped here: `stream` and `name` must be free of quotes and backslashes, and
    // `params` must already be JSON.
    return "{\"stream\":\"" + stream + "\",\"callId\":" + std::to_string(callId) + ",\"name\":\"" + name +
           "\",\"params\":" + params + "}";
}

Reply HttpTestClient::call(const std::string& stream, std::int64_t callId, const std::string& name,
                           const std::string& params)
{
    RequestSpec spec;
    spec.method = http::verb::post;
    spec.target = "/__selvane__/invoke";
    spec.body = callBody(stream, callId, name, params);
    return request(spec);
}

std::string cookieFromBoot(int port, const std::string& bootAddress)
{
    const auto pathStart = bootAddress.find('/', std::string("http://").size());
    HttpTestClient client(port);
    RequestSpec spec;
    spec.target = bootAddress.substr(pathStart);
    const auto reply = client.request(spec);
    const auto setCookie = std::string(reply[http::field::set_cookie]);
    // Drops the attributes: "id=abc; Path=/" gives "id=abc". Without a semicolon the whole text is
    // kept.
    return setCookie.substr(0, setCookie.find(';'));
}

EventStreamReader::EventStreamReader(int port, const std::string& cookie)
{
    socket.connect(serverAt(port));
    const auto request = "GET /__selvane__/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                         "\r\nCookie: " + cookie + "\r\nAccept: text/event-stream\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    // Started last, so the request is already sent and from here on only `run` reads the socket.
    thread = std::thread([this] { run(); });
}

EventStreamReader::~EventStreamReader()
{
    // Set before the wake-up, so that a paused reader sees it and leaves its wait. The shutdown
    // then ends a read that is blocking, without which the join could wait for ever.
    stopping = true;
    setPaused(false);
    ::shutdown(socket.native_handle(), SHUT_RDWR);
    thread.join();
}

void EventStreamReader::run()
{
    // Bytes not yet used up; a header or frame may be spread over several reads.
    std::string pending;
    bool headerDone = false;
    std::array<char, 65536> chunk{};
    for (;;)
    {
        {
            std::unique_lock lock(mutex);
            // Pausing takes effect only between reads: one already under way still delivers its
            // frames.
            resume.wait(lock, [this] { return !paused || stopping; });
        }
        boost::system::error_code ec;
        const auto got = socket.read_some(asio::buffer(chunk), ec);
        if (ec || stopping)
            break;
        pending.append(chunk.data(), got);
        if (!headerDone)
        {
            const auto end = pending.find("\r\n\r\n");
            if (end == std::string::npos)
                continue;
            {
                std::lock_guard lock(mutex);
                // In "HTTP/1.1 200 OK" the status code is the three characters from index 9.
                status = static_cast<unsigned>(std::stoi(pending.substr(9, 3)));
            }
            pending.erase(0, end + 4);
            headerDone = true;
        }
        for (auto end = pending.find("\n\n"); end != std::string::npos; end = pending.find("\n\n"))
        {
            const auto frame = pending.substr(0, end);
            pending.erase(0, end + 2);
            // Frames that begin otherwise are dropped; 6 is the length of the prefix.
            if (frame.rfind("data: ", 0) == 0)
            {
                std::lock_guard lock(mutex);
                messages.push_back(frame.substr(6));
            }
            arrived.notify_all();
        }
    }
    ended = true;
    arrived.notify_all();
}

unsigned EventStreamReader::getStatus() const
{
    std::lock_guard lock(mutex);
    return status;
}

std::vector<std::string> EventStreamReader::getMessages() const
{
    std::lock_guard lock(mutex);
    return messages;
}

std::size_t EventStreamReader::count() const
{
    std::lock_guard lock(mutex);
    return messages.size();
}

bool EventStreamReader::waitForCount(std::size_t wanted, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex);
    // The end of the stream also stops the wait, hence the second test: with 3 wanted and an end
    // after 2, the result is false at once.
    return arrived.wait_for(lock, timeout, [&] { return messages.size() >= wanted || ended; }) &&
           messages.size() >= wanted;
}

std::string EventStreamReader::getStreamId() const
{
    // Works on a copy, so the reader thread is not held up while the messages are parsed.
    for (const auto& message : getMessages())
    {
        const auto parsed = parseMessage(message);
        if (parsed.getProperty("kind", {}).toString() == "ready")
            return parsed.getProperty("stream", {}).toString().toStdString();
    }
    return {};
}

void EventStreamReader::setPaused(bool shouldPause)
{
    {
        std::lock_guard lock(mutex);
        paused = shouldPause;
    }
    resume.notify_all();
}

juce::var parseMessage(const std::string& text)
{
    return juce::JSON::parse(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}

} // namespace selvane::test

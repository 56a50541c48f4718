#pragma once

// One connection to the bridge server, on its I/O thread: reads requests one after another
// (keep-alive), checks each, and answers it, or hands it to the message thread and waits for the
// answer. A GET of the event stream turns the connection into that stream for the rest of its
// life.

#include "webhost/server/ServerCore.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <deque>
#include <memory>
#include <optional>

namespace selvane::web::detail
{

namespace http = boost::beast::http;

class HttpSession : public std::enable_shared_from_this<HttpSession>
{
public:
    HttpSession(ServerCore& core, tcp::socket socket);

    void start();
    /** Ends the connection and leaves the server's lists. */
    void close();
    /** Only closes the socket: for the server's stop, once the I/O thread has ended. */
    void closeSocket();

    void answerResource(ResourceAnswer answer);
    /** Queues a text on the event stream; a stream that has fallen too far behind is closed. */
    void pushFrame(const Frame& frame);

private:
    using Response = http::response<http::string_body>;

    void readHeader();
    void headerRead(const boost::system::error_code& ec);
    void bodyRead(const boost::system::error_code& ec);
    void handle();
    void handleBoot(std::string_view token);
    void handleCall();
    void openStream();
    void writeNextFrame();

    std::shared_ptr<Response> makeResponse(http::status status, std::string body,
                                           std::string_view contentType);
    void answer(http::status status, std::string body = {}, std::string_view contentType = "text/plain");
    void send(std::shared_ptr<Response> response);
    void refuse(std::string_view reason);

    ServerCore& core;
    tcp::socket socket;
    boost::beast::flat_buffer buffer;
    std::optional<http::request_parser<http::string_body>> parser;
    unsigned version = 11;
    bool keepAlive = true;
    bool closed = false;

    std::uint64_t streamId = 0;
    std::deque<Frame> frames;
    std::size_t queuedBytes = 0;
    bool writing = false;
    std::array<char, 64> probe{};
};

} // namespace selvane::web::detail

/*
 * Runs one connection as a chain of asynchronous steps: read a header, check it, read any body,
 * dispatch, write the answer, then read the next header or close. Handlers hold a shared_ptr to
 * the session, which keeps it alive while an operation is pending. Resource requests leave the
 * chain at requestResource and rejoin it at answerResource. An event stream leaves it for good:
 * frames are queued and written one at a time until the connection closes. The closed flag makes a
 * repeated close do nothing.
 */
#include "webhost/server/HttpSession.h"

#include "webhost/server/PageJson.h"
#include "webhost/server/Routes.h"

#include "common/log/Log.h"
#include "common/text/Utf8.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <charconv>

namespace selvane::web::detail
{
namespace
{

std::string_view view(boost::beast::string_view text)
{
    return {text.data(), text.size()};
}

// Sent as raw text because the stream has no known length: without a Content-Length the body runs
// until the connection closes. The retry field asks the page to reconnect 1000 ms after losing the
// stream.
const std::string streamHeader = "HTTP/1.1 200 OK\r\n"
                                 "Content-Type: text/event-stream\r\n"
                                 "Cache-Control: no-store\r\n"
                                 "\r\n"
                                 "retry: 1000\n\n";

// Accepts a whole decimal number only: "12" gives 12, while "12x", "-1", an empty text and a value
// beyond 64 bits give nothing. As text an id keeps all its digits, whereas a JavaScript number is
// exact only up to 2 to the 53rd.
std::optional<std::uint64_t> parseStreamId(const juce::var& value)
{
    if (!value.isString())
        return std::nullopt;
    const auto text = value.toString().toStdString();
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return id;
}

} // namespace

HttpSession::HttpSession(ServerCore& serverCore, tcp::socket connection)
    : core(serverCore)
    , socket(std::move(connection))
{
}

void HttpSession::start()
{
    // Cannot be done in the constructor: readHeader calls shared_from_this, which needs a
    // shared_ptr that already owns the session.
    readHeader();
}

void HttpSession::readHeader()
{
    // A parser serves one message, so each request gets a new one; the buffer is kept because it
    // may already hold the start of the next request.
    parser.emplace();
    parser->header_limit(Limits::maxHeaderBytes);
    parser->body_limit(Limits::maxBodyBytes);
    http::async_read_header(socket, buffer, *parser,
                            [self = shared_from_this()](const boost::system::error_code& ec, std::size_t)
                            { self->headerRead(ec); });
}

void HttpSession::headerRead(const boost::system::error_code& ec)
{
    if (closed)
        return;
    // A Content-Length over the limit fails here already; a chunked body names no total and fails
    // in bodyRead.
    if (ec == http::error::body_limit)
    {
        LOG_WARNING("The bridge server refused a request: its body is over {} bytes", Limits::maxBodyBytes);
        // The rest of the body is unread and would be taken for the next request, so the
        // connection ends with this answer.
        keepAlive = false;
        return answer(http::status::payload_too_large);
    }
    if (ec)
        return close(); // the peer went away, or sent no HTTP

    const auto& request = parser->get();
    version = request.version();
    keepAlive = request.keep_alive();
    const auto target = view(request.target());
    const bool isPost = request.method() == http::verb::post;
    // The boot request is the one that hands out the cookie, so it cannot be asked to bring it.
    const bool isBoot =
        request.method() == http::verb::get && target.substr(0, routes::boot.size()) == routes::boot;
    if (const auto refusal = findRefusal(
            request, isPost, isBoot ? CookieRule::notNeeded : CookieRule::required, core.getGuard()))
        return refuse(*refusal);

    if (parser->is_done())
        return handle();
    http::async_read(socket, buffer, *parser,
                     [self = shared_from_this()](const boost::system::error_code& readError, std::size_t)
                     { self->bodyRead(readError); });
}

void HttpSession::bodyRead(const boost::system::error_code& ec)
{
    if (closed)
        return;
    if (ec == http::error::body_limit)
    {
        LOG_WARNING("The bridge server refused a request: its body is over {} bytes", Limits::maxBodyBytes);
        keepAlive = false;
        return answer(http::status::payload_too_large);
    }
    if (ec)
        return close();
    handle();
}

void HttpSession::refuse(std::string_view reason)
{
    const auto& request = parser->get();
    LOG_WARNING("The bridge server refused {} {}: {}", std::string(view(request.method_string())),
                printableTarget(view(request.target())), std::string(reason));
    keepAlive = false;
    answer(http::status::forbidden, "Forbidden");
}

void HttpSession::handle()
{
    const auto& request = parser->get();
    const auto target = view(request.target());

    if (request.method() == http::verb::post)
    {
        if (target == routes::invoke)
            return handleCall();
        return answer(http::status::not_found);
    }
    if (request.method() != http::verb::get)
        return answer(http::status::method_not_allowed);

    if (target.substr(0, routes::boot.size()) == routes::boot)
        return handleBoot(target.substr(routes::boot.size()));
    if (target == routes::script)
        return answer(http::status::ok, core.getScript(), "text/javascript; charset=utf-8");
    if (target == routes::events)
        return openStream();

    // A query string names no resource; neither does a target that is no path.
    if (target.empty() || target.front() != '/' || target.find('?') != std::string_view::npos)
        return answer(http::status::not_found);
    const auto path = stringFromUtf8(target.data(), target.size());
    if (!path)
        return answer(http::status::not_found);
    // True means that the answer comes later through answerResource; until then nothing more is
    // read, so one request is open at a time.
    if (!core.requestResource(shared_from_this(), *path))
        answer(http::status::service_unavailable);
}

void HttpSession::handleBoot(std::string_view token)
{
    if (!core.consumeBootToken(token))
        return refuse("the boot address is unknown or was used before");

    // The redirect makes the browser ask for the root with its new cookie, and the used token
    // leaves the address. No lifetime is set, so the cookie lasts for the browser's session.
    auto response = makeResponse(http::status::see_other, {}, {});
    response->set(http::field::location, "/");
    response->set(http::field::set_cookie, std::string(sessionCookieName) + "=" + core.getGuard().secret +
                                               "; Path=/; HttpOnly; SameSite=Strict");
    send(std::move(response));
}

// Checks the form of the call first, then what it refers to, with a status for each kind of
// failure: 400 for a malformed call, 404 for an unknown function, 409 for a stream that is not
// there, 503 when the call cannot be passed on. The 202 at the end says only that the call was
// accepted; it carries no result.
void HttpSession::handleCall()
{
    const auto& body = parser->get().body();
    juce::String error;
    const auto parsed = parsePageJson(body, error);
    const auto refuseCall = [this](const juce::String& why)
    {
        LOG_ERROR("The bridge server refused a native call: {}", why);
        answer(http::status::bad_request, why.toStdString());
    };
    if (!parsed)
        return refuseCall(error);
    if (parsed->getDynamicObject() == nullptr)
        return refuseCall("the call is not a JSON object");

    const auto stream = parseStreamId(parsed->getProperty("stream", {}));
    // getProperty returns by value, and the const references keep the results alive. A missing
    // property reads as void, which fails the checks below except for params, where it means no
    // arguments.
    const auto& callIdValue = parsed->getProperty("callId", {});
    const auto& nameValue = parsed->getProperty("name", {});
    const auto& params = parsed->getProperty("params", {});
    if (!stream)
        return refuseCall("the call names no event stream");
    if (!(callIdValue.isInt() || callIdValue.isInt64()) || static_cast<juce::int64>(callIdValue) < 0)
        return refuseCall("the call has no call id");
    if (!nameValue.isString() || nameValue.toString().isEmpty())
        return refuseCall("the call names no function");
    if (!params.isVoid() && !params.isArray())
        return refuseCall("the call's params are not an array");

    const auto name = nameValue.toString();
    if (!core.hasFunction(name))
    {
        LOG_WARNING("The page called an unknown native function {}", printableTarget(name.toStdString()));
        return answer(http::status::not_found, "No such native function");
    }
    if (!core.hasStream(*stream))
        return answer(http::status::conflict, "No such event stream");

    juce::Array<juce::var> arguments;
    if (const auto* array = params.getArray())
        arguments = *array;
    if (!core.requestCall(*stream, static_cast<juce::int64>(callIdValue), name, std::move(arguments)))
        return answer(http::status::service_unavailable);
    answer(http::status::accepted);
}

void HttpSession::answerResource(ResourceAnswer resourceAnswer)
{
    if (closed)
        return;
    auto response = makeResponse(static_cast<http::status>(resourceAnswer.status),
                                 std::move(resourceAnswer.body), resourceAnswer.contentType);
    if (resourceAnswer.status == 200)
        if (const auto& origin = core.getAllowedOrigin())
            response->set(http::field::access_control_allow_origin, origin->toStdString());
    send(std::move(response));
}

std::shared_ptr<HttpSession::Response> HttpSession::makeResponse(http::status status, std::string body,
                                                                 std::string_view contentType)
{
    auto response = std::make_shared<Response>(status, version);
    response->set(http::field::cache_control, "no-store");
    if (!contentType.empty())
        response->set(http::field::content_type, std::string(contentType));
    response->body() = std::move(body);
    response->keep_alive(keepAlive);
    // Comes after the body, whose size it writes as Content-Length.
    response->prepare_payload();
    return response;
}

void HttpSession::answer(http::status status, std::string body, std::string_view contentType)
{
    const auto type = body.empty() ? std::string_view{} : contentType;
    send(makeResponse(status, std::move(body), type));
}

void HttpSession::send(std::shared_ptr<Response> response)
{
    // async_write keeps only a reference to the message, so the handler owns the response until
    // the write ends. The reference is taken first because the same call moves the pointer; the
    // object itself stays put.
    auto& message = *response;
    http::async_write(socket, message,
                      [self = shared_from_this(),
                       response = std::move(response)](const boost::system::error_code& ec, std::size_t)
                      {
                          if (ec || !self->keepAlive)
                              return self->close();
                          self->readHeader();
                      });
}

void HttpSession::openStream()
{
    streamId = core.openStream(shared_from_this());
    // The header goes through the frame queue like any other text, so the ready frame cannot
    // overtake it. The ready frame tells the page the id that its calls must name as their stream.
    pushFrame(std::make_shared<const std::string>(streamHeader));
    auto* ready = new juce::DynamicObject();
    const juce::var holder(ready);
    ready->setProperty("kind", "ready");
    ready->setProperty("stream", juce::String(streamId));
    pushFrame(ServerCore::makeFrame(holder));

    // The page sends nothing more on this connection: a read ends when it goes away.
    socket.async_read_some(boost::asio::buffer(probe),
                           [self = shared_from_this()](const boost::system::error_code&, std::size_t)
                           { self->close(); });
}

void HttpSession::pushFrame(const Frame& frame)
{
    if (closed)
        return;
    // A frame counts until its write has ended, so the one in flight is included. An empty queue
    // takes a frame of any size: one larger than maxStreamBytes still goes out, but another push
    // before it is written closes the stream.
    if (!frames.empty() &&
        (frames.size() >= Limits::maxStreamFrames || queuedBytes + frame->size() > Limits::maxStreamBytes))
    {
        LOG_WARNING("The page's event stream {} fell {} messages behind: closed", streamId, frames.size());
        return close();
    }
    frames.push_back(frame);
    queuedBytes += frame->size();
    // Two writes at once on one socket could mix their bytes, so a running write's handler takes
    // up the new frame itself.
    if (!writing)
        writeNextFrame();
}

void HttpSession::writeNextFrame()
{
    writing = true;
    // The frame stays at the front while it is written, because the buffer only points into its
    // text.
    boost::asio::async_write(socket, boost::asio::buffer(*frames.front()),
                             [self = shared_from_this()](const boost::system::error_code& ec, std::size_t)
                             {
                                 self->writing = false;
                                 if (self->closed)
                                     return;
                                 self->queuedBytes -= self->frames.front()->size();
                                 self->frames.pop_front();
                                 if (ec)
                                     return self->close();
                                 if (!self->frames.empty())
                                     self->writeNextFrame();
                             });
}

void HttpSession::close()
{
    if (closed)
        return;
    const auto self = shared_from_this(); // leaving the server's lists must not end this call
    closeSocket();
    if (streamId != 0)
        core.closeStream(streamId);
    core.forget(this);
}

void HttpSession::closeSocket()
{
    closed = true;
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

} // namespace selvane::web::detail

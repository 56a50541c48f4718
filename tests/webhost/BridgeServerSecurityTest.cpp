#include "support/LogSince.h"
#include "webhost/support/ServerFixture.h"

#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace selvane::test
{
namespace
{

using SecurityTest = ServerFixture;

struct RefusedCase
{
    const char* what;
    RequestSpec spec;
};

TEST_F(SecurityTest, RequestsWithoutCookieHostOrOriginAreRefusedWithAWarning)
{
    const auto own = "127.0.0.1:" + std::to_string(port);
    const auto call = HttpTestClient::callBody("1", 1, "echo", "[1]");
    const auto post = [&](std::optional<std::string> origin)
    {
        return RequestSpec{http::verb::post, "/__selvane__/invoke", call,
                           std::nullopt,     std::move(origin),     std::nullopt};
    };
    const std::vector<RefusedCase> cases{
        {"no cookie", {http::verb::get, "/", {}, std::nullopt, std::nullopt, std::string()}},
        {"wrong cookie", {http::verb::get, "/", {}, std::nullopt, std::nullopt, "selvane-bridge=0123"}},
        {"cookie of another name",
         {http::verb::get,
          "/",
          {},
          std::nullopt,
          std::nullopt,
          "other=" + cookie.substr(cookie.find('=') + 1)}},
        {"no cookie on the script",
         {http::verb::get, "/__selvane__/bridge.js", {}, std::nullopt, std::nullopt, ""}},
        {"no cookie on the stream",
         {http::verb::get, "/__selvane__/events", {}, std::nullopt, std::nullopt, ""}},
        {"no cookie on a call",
         {http::verb::post, "/__selvane__/invoke", call, std::nullopt, std::nullopt, std::string()}},
        {"a rebound host name",
         {http::verb::get, "/", {}, "attacker.example:" + std::to_string(port), {}, {}}},
        {"localhost", {http::verb::get, "/", {}, "localhost:" + std::to_string(port), {}, {}}},
        {"another port", {http::verb::get, "/", {}, "127.0.0.1:1", {}, {}}},
        {"no Host header", {http::verb::get, "/", {}, std::string(), {}, {}}},
        {"a POST from another origin", post("http://127.0.0.1:5175")},
        {"a POST from a web site", post("https://attacker.example")},
        {"a POST without Origin", post(std::string())},
    };
    for (const auto& refused : cases)
    {
        SCOPED_TRACE(refused.what);
        const LogSince log;
        HttpTestClient client(port, cookie);
        const auto reply = runAway([&] { return client.request(refused.spec); });
        EXPECT_EQ(reply.result_int(), 403);
        EXPECT_TRUE(log.contains("WARNING")) << log.text();
        EXPECT_TRUE(log.contains("The bridge server refused")) << log.text();
    }
    EXPECT_EQ(handlerRuns, 0);
    EXPECT_TRUE(requestedPaths.empty());
}

TEST_F(SecurityTest, TheSameRequestsPassWithCookieHostAndOrigin)
{
    HttpTestClient client(port, cookie);
    EXPECT_EQ(runAway([&] { return client.get("/"); }).result_int(), 200);
    const auto stream = openStream();
    EXPECT_EQ(stream->getStatus(), 200u);
    EXPECT_EQ(client.call(stream->getStreamId(), 1, "echo", "[1]").result_int(), 202);
}

TEST_F(SecurityTest, TheBootAddressSetsTheCookieOnceAndRedirectsToTheRoot)
{
    const auto boot = server->makeBootAddress().toStdString();
    ASSERT_EQ(boot.rfind(server->getOrigin().toStdString() + "/__selvane__/boot/", 0), 0u);
    HttpTestClient client(port);
    RequestSpec spec;
    spec.target = boot.substr(boot.find("/__selvane__"));
    spec.cookie = std::string();
    const auto first = client.request(spec);
    EXPECT_EQ(first.result_int(), 303);
    EXPECT_EQ(first[http::field::location], "/");
    const auto setCookie = std::string(first[http::field::set_cookie]);
    EXPECT_EQ(setCookie.substr(0, setCookie.find(';')), cookie);
    EXPECT_NE(setCookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(setCookie.find("; SameSite=Strict"), std::string::npos);
    EXPECT_EQ(cookie.size(), std::string("selvane-bridge=").size() + 64); // 32 random bytes

    const LogSince log;
    HttpTestClient again(port);
    EXPECT_EQ(again.request(spec).result_int(), 403);
    EXPECT_TRUE(log.contains("the boot address is unknown or was used before"));

    RequestSpec guessed = spec;
    guessed.target = "/__selvane__/boot/" + std::string(64, '0');
    HttpTestClient guessing(port);
    EXPECT_EQ(guessing.request(guessed).result_int(), 403);
}

TEST_F(SecurityTest, TheSecretIsNeverLogged)
{
    const LogSince log;
    HttpTestClient wrong(port, cookie + "0");
    EXPECT_EQ(runAway([&] { return wrong.get("/"); }).result_int(), 403);
    HttpTestClient right(port, cookie);
    EXPECT_EQ(runAway([&] { return right.get("/"); }).result_int(), 200);
    const auto secret = cookie.substr(cookie.find('=') + 1);
    EXPECT_EQ(log.text().find(secret), std::string::npos);
}

TEST_F(SecurityTest, AnOversizedBodyIsRefusedBeforeItIsRead)
{
    HttpTestClient client(port, cookie);
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)});
    const auto head = "POST /__selvane__/invoke HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nOrigin: http://127.0.0.1:" + std::to_string(port) + "\r\nCookie: " + cookie +
                      "\r\nContent-Length: " + std::to_string(64ull * 1024 * 1024 + 1) + "\r\n\r\n";
    boost::asio::write(socket, boost::asio::buffer(head));
    boost::beast::flat_buffer buffer;
    Reply reply;
    http::read(socket, buffer, reply);
    EXPECT_EQ(reply.result_int(), 413);
}

TEST_F(SecurityTest, TheServersSocketsAreCloseOnExec)
{
    HttpTestClient client(port, cookie);
    EXPECT_EQ(runAway([&] { return client.get("/x.json"); }).result_int(), 200);

    int serverSockets = 0;
    auto* folder = opendir("/proc/self/fd");
    ASSERT_NE(folder, nullptr);
    while (const auto* entry = readdir(folder))
    {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in address{};
        socklen_t length = sizeof(address);
        if (entry->d_name[0] == '.' || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        ++serverSockets; // the listener and the accepted connection
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
    }
    closedir(folder);
    EXPECT_GE(serverSockets, 2);
}

} // namespace
} // namespace selvane::test

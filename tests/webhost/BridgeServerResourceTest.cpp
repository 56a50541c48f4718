#include "webhost/support/ServerFixture.h"

#include "webhost/server/BridgeScript.h"

namespace selvane::test
{
namespace
{

using ResourceTest = ServerFixture;

TEST_F(ResourceTest, TheRootHasTheBridgeScriptFirstInItsHead)
{
    HttpTestClient client(port, cookie);
    const auto reply = runAway([&] { return client.get("/"); });
    ASSERT_EQ(reply.result_int(), 200);
    EXPECT_EQ(reply[http::field::content_type], "text/html");
    EXPECT_EQ(reply.body(), "<!DOCTYPE html><html lang=\"en\"><head>" +
                                std::string(web::bridgeScriptElement) +
                                "<title>Test</title></head><body>page</body></html>");
    EXPECT_EQ(reply[http::field::access_control_allow_origin], "http://127.0.0.1:5175");
}

TEST_F(ResourceTest, TheScriptCarriesTheInitialisationDataAndTheFunctionNames)
{
    HttpTestClient client(port, cookie);
    const auto reply = client.get("/__selvane__/bridge.js");
    ASSERT_EQ(reply.result_int(), 200);
    EXPECT_EQ(reply[http::field::content_type], "text/javascript; charset=utf-8");
    EXPECT_NE(
        reply.body().find("var initialisationData = {\"version\":[\"v1.1.2 (3066)\"],\"__juce__functions\":"
                          "[\"echo\",\"drop\",\"hold\",\"throws\",\"infinity\"]};"),
        std::string::npos);
    EXPECT_NE(reply.body().find("window.__JUCE__ = {"), std::string::npos);
}

struct GetCase
{
    const char* target;
    unsigned status;
    const char* contentType;
    bool reachesProvider;
};

TEST_F(ResourceTest, GetsAreAnsweredFromTheProviderOverOneKeptAliveConnection)
{
    const std::vector<GetCase> cases{
        {"/x.json", 200, "application/json", true},
        {"/x.json?y", 404, "", false}, // a query string names no resource
        {"/x.json?", 404, "", false},
        {"/missing.json", 404, "", true},
        {"/big.bin", 200, "", true}, // no MIME type: no Content-Type
        {"/__selvane__/other", 404, "", true},
    };
    HttpTestClient client(port, cookie);
    for (const auto& get : cases)
    {
        SCOPED_TRACE(get.target);
        requestedPaths.clear();
        const auto reply = runAway([&] { return client.get(get.target); });
        EXPECT_EQ(reply.result_int(), get.status);
        EXPECT_EQ(std::string(reply[http::field::content_type]), get.contentType);
        EXPECT_EQ(reply[http::field::cache_control], "no-store");
        EXPECT_TRUE(reply.keep_alive());
        EXPECT_EQ(requestedPaths.size(), get.reachesProvider ? 1u : 0u);
        if (get.reachesProvider && !requestedPaths.empty())
        {
            EXPECT_EQ(requestedPaths.front(), juce::String(get.target));
        }
    }
    EXPECT_EQ(runAway([&] { return client.get("/big.bin"); }).body().size(), 100u * 1024);
}

TEST_F(ResourceTest, OtherMethodsAreNotAllowed)
{
    HttpTestClient client(port, cookie);
    RequestSpec spec;
    spec.method = http::verb::put;
    spec.target = "/x.json";
    EXPECT_EQ(client.request(spec).result_int(), 405);
    spec.method = http::verb::post;
    EXPECT_EQ(client.request(spec).result_int(), 404);
}

TEST_F(ResourceTest, AProviderThatThrowsGivesAnErrorAnswer)
{
    web::BridgeServer throwing(
        web::Options{}.withResourceProvider([](const juce::String&) -> std::optional<web::Resource>
                                            { throw std::runtime_error("broken archive"); }));
    ASSERT_TRUE(throwing.start());
    const auto throwingCookie = cookieFromBoot(throwing.getPort(), throwing.makeBootAddress().toStdString());
    HttpTestClient client(throwing.getPort(), throwingCookie);
    EXPECT_EQ(runAway([&] { return client.get("/"); }).result_int(), 500);
}

} // namespace
} // namespace selvane::test

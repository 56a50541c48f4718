/*
 * Gives each test a running bridge server, a cookie from its boot address and counters that show
 * what the server called. `SetUp` starts the server and then asks for its port, because the boot
 * request needs it. The options route page requests to `provide` and native calls to small
 * handlers that write to the fixture's fields, so the fixture must outlive the server.
 */
#pragma once

// A bridge server over a fake page: a resource provider with a few files and native functions
// that answer, drop their completion, keep it, throw, or answer with a value JSON cannot hold.

#include "webhost/support/HttpTestClient.h"

#include "webhost/BridgeServer.h"

#include "bridge/kit/Arguments.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace selvane::test
{

inline const std::string testPage =
    "<!DOCTYPE html><html lang=\"en\"><head><title>Test</title></head><body>page</body></html>";

class ServerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = std::make_unique<web::BridgeServer>(makeOptions());
        ASSERT_TRUE(server->start());
        port = server->getPort();
        cookie = cookieFromBoot(port, server->makeBootAddress().toStdString());
        // Without a cookie the streams and clients of a test would have nothing to present, so the
        // test stops here.
        ASSERT_FALSE(cookie.empty());
    }

    // The server goes first, while the fields its handlers write to still exist. Completions in
    // `held` are not cleared here and last until the fixture itself is destroyed.
    void TearDown() override { server.reset(); }

    web::Options makeOptions()
    {
        return web::Options{}
            .withInitialisationData("version", "v1.1.2 (3066)")
            .withNativeIntegrationEnabled()
            .withResourceProvider([this](const juce::String& path) { return provide(path); },
                                  juce::String("http://127.0.0.1:5175"))
            .withNativeFunction(
                "echo",
                [this](const juce::Array<juce::var>& arguments, web::NativeFunctionCompletion done)
                {
                    // Once false it stays false, so one run on another thread is enough to show at
                    // the end of a test.
                    ranOnMessageThread =
                        ranOnMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                    ++handlerRuns;
                    done(web::argument(arguments, 0));
                })
            .withNativeFunction("drop", [this](const juce::Array<juce::var>&, web::NativeFunctionCompletion)
                                { ++handlerRuns; })
            .withNativeFunction("hold",
                                [this](const juce::Array<juce::var>&, web::NativeFunctionCompletion done)
                                {
                                    ++handlerRuns;
                                    held.push_back(std::move(done));
                                })
            .withNativeFunction("throws",
                                [this](const juce::Array<juce::var>&, web::NativeFunctionCompletion)
                                {
                                    ++handlerRuns;
                                    throw std::out_of_range("no such enum text");
                                })
            .withNativeFunction("infinity",
                                [](const juce::Array<juce::var>&, web::NativeFunctionCompletion done)
                                { done(std::numeric_limits<double>::infinity()); });
    }

    std::optional<web::Resource> provide(const juce::String& path)
    {
        // Noted before the path is matched, so requests that find nothing are listed too.
        requestedPaths.push_back(path);
        const auto make = [](const std::string& text, const char* mime)
        {
            web::Resource resource;
            resource.data.resize(text.size());
            // Copies the bytes, as `text` may be a temporary that ends with the call.
            std::memcpy(resource.data.data(), text.data(), text.size());
            resource.mimeType = mime;
            return resource;
        };
        if (path == "/")
            return make(testPage, "text/html");
        if (path == "/x.json")
            return make("{\"a\":1}", "application/json");
        if (path == "/big.bin")
            return make(std::string(100 * 1024, 'b'), "");
        return std::nullopt;
    }

    /** A stream of this fixture's browser that has said "ready". */
    std::unique_ptr<EventStreamReader> openStream()
    {
        auto reader = std::make_unique<EventStreamReader>(port, cookie);
        // After five seconds the reader is returned even without a "ready" message; its stream id
        // is then empty. The wait sleeps and does not run the message loop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (reader->getStreamId().empty() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return reader;
    }

    std::unique_ptr<web::BridgeServer> server;
    int port = 0;
    std::string cookie;
    std::vector<juce::String> requestedPaths;
    // Completions of "hold" calls, oldest first, for a test to call when it chooses.
    std::vector<web::NativeFunctionCompletion> held;
    // Counts runs of "echo", "drop", "hold" and "throws"; "infinity" leaves it alone.
    int handlerRuns = 0;
    // Only "echo" updates it, and it is also true when "echo" never ran, so check `handlerRuns`
    // with it.
    bool ranOnMessageThread = true;
};

} // namespace selvane::test

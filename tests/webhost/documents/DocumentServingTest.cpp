// The resource provider behind the real bridge server: documents reach a page over HTTP, every
// writer runs on the message thread, and a document that cannot be written is no success.

#include "webhost/documents/DocumentProvider.h"

#include "show/support/ManagerTestSupport.h"
#include "webhost/support/HttpTestClient.h"

#include "webhost/BridgeServer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace selvane
{
namespace
{

TEST(DocumentServing, DocumentsAreWrittenOnTheMessageThreadAndAFailedOneIsNoSuccess)
{
    test::ManagerRig rig;
    rig.manager->openNewShow();
    DocumentProvider provider(*rig.manager);
    // Both variables are captured by reference and read only after the requests have returned.
    bool onMessageThread = true;
    int writes = 0;
    provider.setDocument("show.json",
                         [&]
                         {
                             ++writes;
                             // Once false it stays false, so a later call on the right thread
                             // cannot hide an earlier one on the wrong thread.
                             onMessageThread =
                                 onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                             rapidjson::Document d;
                             d.SetObject();
                             d.AddMember("level", std::nan(""), d.GetAllocator());
                             return d;
                         });

    web::BridgeServer server(web::Options{}.withResourceProvider(provider.asResourceProvider()));
    ASSERT_TRUE(server.start());
    // The boot address yields the cookie that the client then needs for its requests, so this step
    // comes first.
    const auto cookie = test::cookieFromBoot(server.getPort(), server.makeBootAddress().toStdString());
    test::HttpTestClient client(server.getPort(), cookie);

    // The request blocks its caller, while the document has to be written on the message thread.
    // Waiting on that same thread would hold up the very answer being waited for.
    const auto channels = test::runAway([&] { return client.get("/hardwarechannels.json"); });
    EXPECT_EQ(channels.result_int(), 200);
    EXPECT_EQ(channels[test::http::field::content_type], "application/json");
    EXPECT_EQ(channels.body(), R"({"numInputChannels":512,"numOutputChannels":512})");

    const auto broken = test::runAway([&] { return client.get("/show.json"); });
    EXPECT_NE(broken.result_int(), 200);
    // No half-written document may reach the page, not even in the body of an error.
    EXPECT_EQ(broken.body().find("level"), std::string::npos);
    // One request makes one attempt; a failed writer is not run again.
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(onMessageThread);
    server.stop();
}

} // namespace
} // namespace selvane

#pragma once

// A test fixture for the channel handlers over real UDP, the way the main module reaches them.

#include "osc/handlers/channels/ChannelsHandler.h"
#include "osc/support/OscTestSupport.h"

namespace selvane::test
{

/** A module on 127.0.0.1 whose first handler routes "/selvane/input/channel" and
    "/selvane/output/channel" to the two channel handlers, and whose last handler records every
    message nobody consumed. */
class ChannelsModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto inputs = std::make_unique<osc::ChannelsHandler<osc::ChannelType::Input>>(trees.channels);
        auto outputs = std::make_unique<osc::ChannelsHandler<osc::ChannelType::Output>>(trees.channels);
        inputHandler = inputs.get();
        outputHandler = outputs.get();
        auto router = std::make_unique<oscwire::PrefixRouter>();
        router->route("/selvane/input/channel", std::move(inputs))
            .route("/selvane/output/channel", std::move(outputs));
        auto recorder = std::make_unique<oscwire::RecordingHandler>();
        unconsumed = recorder.get();
        module.addHandler(std::move(router));
        module.addHandler(std::move(recorder));
        module.setEnabled(true);
        port = openOnLoopback(module);
        ASSERT_GT(port, 0);
    }

    /** Sends the marker, which nobody consumes, and waits until it is recorded: every message
        sent before it has then been handled. Then applies what the handlers queued. */
    void settle(const std::string& marker, std::chrono::milliseconds timeout = 5000ms)
    {
        ASSERT_TRUE(sender.send(port, oscwire::message(marker)));
        ASSERT_TRUE(pumpUntil(
            [&]
            {
                const auto seen = unconsumed->addresses();
                return !seen.empty() && seen.back() == marker;
            },
            timeout));
        inputHandler->timerCallback();
        outputHandler->timerCallback();
    }

    ShowTrees trees;
    OSCModule module;
    osc::ChannelsHandler<osc::ChannelType::Input>* inputHandler = nullptr;
    osc::ChannelsHandler<osc::ChannelType::Output>* outputHandler = nullptr;
    oscwire::RecordingHandler* unconsumed = nullptr;
    oscwire::Sender sender;
    int port = -1;
};

} // namespace selvane::test

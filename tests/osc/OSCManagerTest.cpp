/*
 * Runs the whole OSC manager on a local show, from stored settings to changed gains. Datagrams
 * enter through the main module or a custom one, become actions in a shared queue, and the
 * manager's timer applies those to the channel and source trees. Where a test counts actions or
 * needs them to stay queued, it stops that timer and calls timerCallback() itself; elsewhere
 * pumpUntil() lets the timers run. A port opens some time after it is set, so the tests wait for
 * an idle module before they send.
 */
#include "osc/support/LocalOscShow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;

namespace
{

// Tries to bind the port: the holder reports this number only if it got it. The holder is a
// temporary and lets go of the port again before the function returns.
bool isFree(int port)
{
    return PortHolder(port).port() == port;
}

/** Sends fader values to a port as fast as the receiver keeps up, until told to stop. */
class Flood
{
public:
    explicit Flood(std::vector<int> portsToFlood)
        : ports(std::move(portsToFlood))
        , thread(
              [this]
              {
                  Sender sender;
                  // The counter may wrap, as only remainders are used: channels run from 1 to 8,
                  // faders from -40 to -1 and the custom values from 0 to 23.
                  for (std::uint32_t n = 0; !stop.load(); ++n)
                      for (const auto port : ports)
                      {
                          sender.send(
                              port, message("/selvane/input/channel/" + std::to_string(n % 8 + 1) + "/fader",
                                            {f32(static_cast<float>(n % 40) - 40.0f)}));
                          sender.send(port, message("/custom/gain", {i32(static_cast<int>(n % 8) + 1),
                                                                     f32(static_cast<float>(n % 24))}));
                          // A third kind of message in each round, with a text argument, so that
                          // more than gain changes is under way when the show closes.
                          sender.send(port, message("/selvane/immersive/snapshot/save", {str("flood")}));
                      }
              })
    {
    }
    // Also joins when a failed ASSERT leaves the test early; destroying a thread that is still
    // joinable would end the program.
    ~Flood() { finish(); }

    void finish()
    {
        // May be called twice, as the last test does through the destructor: after the first join
        // the thread is no longer joinable.
        stop.store(true);
        if (thread.joinable())
            thread.join();
    }

private:
    // The order matters: members are initialised as declared, and the thread reads the ports and
    // the stop flag as soon as it starts, so it comes last.
    std::vector<int> ports;
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace

TEST(OSCManager, StoredSettingsModulesAndTranslationsReachTheManagerAsTreeChanges)
{
    const auto mainPort = freePort();
    const auto deskPort = freePort();
    StoredOsc stored;
    stored.mainPort(mainPort);
    // The last argument turns on the module's own /selvane addresses, which the fader message to
    // the desk port below depends on.
    const auto desk = stored.addModule("Desk", deskPort, true);
    addTranslation(desk, "/desk/3", "input/channel/gain01", R"({"channel": 3})");

    LocalOscShow show(stored);
    ASSERT_NE(show.oscManager.getCustomModule("Desk"), nullptr);
    EXPECT_EQ(show.oscManager.getCustomModule("Desk")->getNumTranslators(), 1u);
    EXPECT_TRUE(show.oscManager.getCustomModule("Desk")->hasSelvaneInterface());
    EXPECT_EQ(show.oscManager.getMainModule().getPort(), mainPort);
    auto& deskModule = show.oscManager.getCustomModule("Desk")->getModule();
    // A datagram sent before its socket is bound is lost, and nothing sends it again.
    ASSERT_TRUE(pumpUntil([&] { return isIdle(show.oscManager.getMainModule()) && isIdle(deskModule); }));

    Sender sender;
    ASSERT_TRUE(sender.send(deskPort, message("/desk/3", {f32(0.5f)})));
    ASSERT_TRUE(sender.send(deskPort, message("/selvane/input/channel/4/fader", {f32(-4.0f)})));
    ASSERT_TRUE(sender.send(mainPort, message("/selvane/input/channel/5/fader", {f32(-5.0f)})));
    const auto inputs = show.channels().getInputChannels();
    EXPECT_TRUE(pumpUntil(
        [&] {
            // Channel numbers start at 1 and the list at 0, so channel 3 is inputs[2]. The desk's
            // 0.5 goes through gain01 and comes out as a gain of -36, while the two fader values
            // arrive unchanged.
            return inputs[2].getGain() == -36.0f && inputs[3].getGain() == -4.0f &&
                   inputs[4].getGain() == -5.0f;
        }));
}

TEST(OSCManager, RightAfterConstructionTheMainModuleFollowsTheStoredSwitchAndWaitsForItsPort)
{
    const auto port = freePort();
    LocalOscShow show(StoredOsc().mainPort(port, false));
    EXPECT_FALSE(show.oscManager.getMainModule().isEnabled());
    EXPECT_TRUE(isPortOpenError(show.oscManager.getMainModule()));
    EXPECT_TRUE(show.oscManager.getMainModule().isWaitingToOpen());
    // The port opens although the module is disabled: the switch gates the messages, not the
    // socket.
    EXPECT_TRUE(pumpUntil([&] { return isIdle(show.oscManager.getMainModule()); }));
}

TEST(OSCManager, SwitchingInputsInTheOscTreeOpensAndClosesThem)
{
    const auto mainPort = freePort();
    const auto customPort = freePort();
    StoredOsc stored;
    stored.mainPort(mainPort);
    const auto custom = stored.addModule("C", customPort);
    addTranslation(custom, "/g", "input/channel/gain", R"({"channel": 2})");
    LocalOscShow show(stored);
    auto& main = show.oscManager.getMainModule();
    auto& module = show.oscManager.getCustomModule("C")->getModule();
    ASSERT_TRUE(pumpUntil([&] { return isIdle(main) && isIdle(module); }));
    const auto inputs = show.channels().getInputChannels();
    Sender sender;

    // The enabled switches close and open the gates: nothing is applied while closed.
    show.mainOsc().setEnabled(false, nullptr);
    show.customModules().findById("C")->setEnabled(false, nullptr);
    EXPECT_FALSE(main.isEnabled());
    EXPECT_FALSE(module.isEnabled());
    // A closed gate still counts what it receives. Waiting for one more message on each module
    // proves that both have arrived before the gates open again; otherwise a late one could slip
    // through.
    const auto mainReceived = main.getReceivedMessageCount();
    const auto customReceived = module.getReceivedMessageCount();
    ASSERT_TRUE(sender.send(mainPort, message("/selvane/input/channel/1/fader", {f32(-1.0f)})));
    ASSERT_TRUE(sender.send(customPort, message("/g", {f32(-2.0f)})));
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return main.getReceivedMessageCount() == mainReceived + 1 &&
                   module.getReceivedMessageCount() == customReceived + 1;
        }));
    show.mainOsc().setEnabled(true, nullptr);
    show.customModules().findById("C")->setEnabled(true, nullptr);
    ASSERT_TRUE(sender.send(mainPort, message("/selvane/input/channel/1/fader", {f32(-11.0f)})));
    ASSERT_TRUE(sender.send(customPort, message("/g", {f32(-12.0f)})));
    ASSERT_TRUE(pumpUntil([&] { return inputs[0].getGain() == -11.0f && inputs[1].getGain() == -12.0f; }));

    // The ports close at once and open one interval after a new port is stored.
    show.mainOsc().setPort(-1, nullptr);
    show.customModules().findById("C")->setPort(-1, nullptr);
    // No pumping in between: the sockets are closed by the time setPort() returns.
    EXPECT_TRUE(isFree(mainPort));
    EXPECT_TRUE(isFree(customPort));
    EXPECT_FALSE(main.isWaitingToOpen());
    show.mainOsc().setPort(mainPort, nullptr);
    show.customModules().findById("C")->setPort(customPort, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return isIdle(main) && isIdle(module); }));
    EXPECT_FALSE(isFree(mainPort));
    EXPECT_FALSE(isFree(customPort));
}

TEST(OSCManager, AFloodOfPacketsIsAppliedAtMostTheBoundPerTick)
{
    const auto port = freePort();
    StoredOsc stored;
    const auto custom = stored.addModule("F", port);
    addTranslation(custom, "/f", "input/channel/gain", R"({"channel": 1})");
    LocalOscShow show(stored);
    auto& module = show.oscManager.getCustomModule("F")->getModule();
    ASSERT_TRUE(pumpUntil([&] { return isIdle(module); }));
    // From here on nothing leaves the queue by itself, so its length equals the number of messages
    // sent.
    show.oscManager.stopTimer(); // the test runs the ticks

    // Sent in windows that the socket's buffer holds, so that no datagram is lost.
    const auto total = osc::maxActionsPerTick * 2 + 100;
    Sender sender;
    for (std::size_t sent = 0; sent < total;)
    {
        const auto window = std::min<std::size_t>(64, total - sent);
        for (std::size_t n = 0; n < window; ++n, ++sent)
            ASSERT_TRUE(sender.send(port, message("/f", {f32(static_cast<float>(sent % 1000) / 100.0f)})));
        // Holds back the next window until each datagram so far has become an action, so at most
        // 64 wait in the socket.
        ASSERT_TRUE(pumpUntil([&] { return show.oscManager.getNumQueuedActions() == sent; }));
    }

    show.oscManager.timerCallback();
    EXPECT_EQ(show.oscManager.getNumQueuedActions(), total - osc::maxActionsPerTick);
    show.oscManager.timerCallback();
    EXPECT_EQ(show.oscManager.getNumQueuedActions(), 100u);
    show.oscManager.timerCallback();
    EXPECT_EQ(show.oscManager.getNumQueuedActions(), 0u);
    // Number n carries (n % 1000) / 100, and the last message is number total - 1.
    EXPECT_EQ(show.channels().getInputChannels()[0].getGain(),
              static_cast<float>((total - 1) % 1000) / 100.0f)
        << "applied in order: the last one wins";
}

TEST(OSCManager, AnActionOfAGroupWithoutProcessorLogsOneErrorAndTheDrainGoesOn)
{
    LocalOscShow show;
    auto source = show.addSource("Two", 2);
    show.oscManager.stopTimer();
    auto& queue = show.oscManager.getActionQueue();
    // Input channel 1 has the same number as the action for the unknown group, so it would show if
    // that action were applied to the inputs by mistake.
    const auto untouched = show.channels().getInputChannels()[0].getGain();
    LogSince log;
    // Comes first in the queue, so the four actions behind it show that the drain does not stop at
    // the error.
    queue.push(osc::Action{juce::Identifier("Lights"), osc::actions::SetGain, 1, {-3.0f, 0.0f, 0.0f}});
    queue.push(osc::Action{osc::groups::OutputChannels, osc::actions::SetGain, 2, {-3.0f, 0.0f, 0.0f}});
    queue.push(osc::Action{osc::groups::InputChannels, osc::actions::SetGain, 2, {-6.0f, 0.0f, 0.0f}});
    // Same action and same number 2 as the input channel around it; the group alone sends it to
    // the source with id 2.
    queue.push(osc::Action{osc::groups::Immersive, osc::actions::SetGain, 2, {-4.0f, 0.0f, 0.0f}});
    queue.push(osc::Action{osc::groups::InputChannels, osc::actions::SetGain, 2, {-7.0f, 0.0f, 0.0f}});
    show.oscManager.timerCallback();
    EXPECT_EQ(log.count("No action processor found for group: Lights"), 1);
    EXPECT_EQ(show.channels().getOutputChannels()[1].getGain(), -3.0f);
    EXPECT_EQ(show.channels().getInputChannels()[1].getGain(), -7.0f) << "both applied, the later wins";
    EXPECT_EQ(source.getGain(), -4.0f) << "one action text, told apart by its group";
    EXPECT_EQ(show.channels().getInputChannels()[0].getGain(), untouched);

    // An empty tick does nothing and logs nothing.
    LogSince quiet;
    show.oscManager.timerCallback();
    EXPECT_EQ(quiet.text(), "");
}

TEST(OSCManager, ActionsStillQueuedWhenTheShowClosesAreDropped)
{
    // A juce::ValueTree is a counted reference to shared data, so this one can still be read after
    // the show is gone.
    juce::ValueTree channelTree;
    float before = 0.0f;
    {
        LocalOscShow show;
        channelTree = show.channels().getValueTree();
        before = show.channels().getInputChannels()[0].getGain();
        // With the timer running, a tick could apply the action before the show closes.
        show.oscManager.stopTimer();
        show.oscManager.getActionQueue().push(
            osc::Action{osc::groups::InputChannels, osc::actions::SetGain, 1, {-9.0f, 0.0f, 0.0f}});
    }
    EXPECT_EQ(vt::ChannelsReader(channelTree).getInputChannels()[0].getGain(), before);
}

TEST(OSCManager, ClosingTheShowUnderTrafficIsClean)
{
    const auto mainPort = freePort();
    const auto customPort = freePort();
    // Declared outside the show's block, so it outlives the forwarder that calls
    // forwarderDeleted() on it while the show is being destroyed.
    struct Listener : osc::MessageForwarder::Listener
    {
        void forwardedMessageReceived(const juce::String&, const juce::OSCMessage&) override { ++received; }
        void forwarderDeleted() override { deleted = true; }
        int received = 0;
        bool deleted = false;
    } listener;
    // Lives outside the show's block so that it keeps sending during the show's destruction, and
    // starts only once both ports are open.
    std::optional<Flood> flood;
    {
        StoredOsc stored;
        stored.mainPort(mainPort);
        const auto custom = stored.addModule("Busy", customPort, true);
        addTranslation(custom, "/custom/gain", "input/channel/gain");
        LocalOscShow show(stored);
        auto& customModule = show.oscManager.getCustomModule("Busy")->getModule();
        ASSERT_TRUE(
            pumpUntil([&] { return isIdle(show.oscManager.getMainModule()) && isIdle(customModule); }));
        show.oscManager.getCustomModule("Busy")->getMessageForwarder()->addListener(&listener);

        flood.emplace(std::vector<int>{mainPort, customPort});
        // Makes sure that traffic really flows through the forwarder and the module before the
        // show goes.
        ASSERT_TRUE(pumpUntil(
            [&] { return listener.received > 100 && customModule.getReceivedMessageCount() > 1000; }));
        // The show goes while the datagrams keep coming.
    }
    flood->finish();
    EXPECT_TRUE(listener.deleted);
    // The sockets went with the show, so a holder can bind both ports again.
    EXPECT_TRUE(isFree(mainPort));
    EXPECT_TRUE(isFree(customPort));
}

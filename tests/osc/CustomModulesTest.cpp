/*
 * Exercises custom OSC modules end to end: a test edits module trees in a local show, sends real
 * UDP messages to the module's port and watches the show's channels and sources change. Edits to
 * the trees are expected to reach the live modules synchronously, so module lookups, ids and
 * translator counts are checked right after an edit. Opening a port and handling a message take
 * time, so those are waited for with pumpUntil, usually after waitOpen. To show that a message had
 * no effect, a second message that does have one is sent after it, and its arrival marks the
 * moment to look.
 */
#include "osc/custom/CustomModule.h"
#include "osc/support/LocalOscShow.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;
using namespace selvane::test::oscwire;

namespace
{

/** Records the forwarded lines as the page's bridge makes them. */
struct ForwardRecorder : osc::MessageForwarder::Listener
{
    void forwardedMessageReceived(const juce::String& moduleId, const juce::OSCMessage& message) override
    {
        // One call off the message thread leaves the flag false for good, so a single check at the
        // end covers the calls before it.
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
        lines.push_back((moduleId + " " + message.getAddressPattern().toString()).toStdString());
    }
    void forwarderDeleted() override { ++deleted; }

    std::vector<std::string> lines;
    bool onMessageThread = true;
    int deleted = 0;
};

/** A local show without a main port, for custom modules added as the page adds them. */
class CustomModules : public ::testing::Test
{
protected:
    /** Adds a module tree as the page does, with a port; returns its id. */
    juce::String addModule(int port, bool selvaneInterface = false)
    {
        // The new module starts on port -1 and stays closed, so the interface switch is settled
        // before setPort gives it something to open.
        const auto id = show.customModules().addModule();
        auto tree = moduleTree(id);
        tree.setSelvaneInterface(selvaneInterface, nullptr);
        tree.setPort(port, nullptr);
        return id;
    }

    vt::CustomOscModuleReader moduleTree(const juce::String& id) const
    {
        // The result of findById is dereferenced unchecked: the id must belong to a tree now in
        // the collection. After a rename or removal the old id must not be passed here.
        return *show.customModules().findById(id);
    }

    // Gives null once no module has the id, which the tests use to see that a module is gone. The
    // manager owns the module, so the pointer dangles after a removal or a rebuild.
    osc::CustomModule* module(const juce::String& id) const { return show.oscManager.getCustomModule(id); }

    bool waitOpen(const juce::String& id)
    {
        // The module is looked up afresh on each pass, so the wait also works while a module is
        // being replaced under the same id.
        return pumpUntil([&] { return module(id) != nullptr && isIdle(module(id)->getModule()); });
    }

    void send(int port, const std::string& address, const std::vector<Arg>& args = {})
    {
        // A failed ASSERT leaves this helper only, not the calling test, which then runs on into
        // its next wait.
        ASSERT_TRUE(sender.send(port, message(address, args)));
    }

    // Channel numbers start at 1 as in the OSC addresses, the list at 0: input(3) is element 2.
    // Zero is not a valid number here.
    vt::InputChannelReader input(int number) const { return show.channels().getInputChannels()[number - 1]; }

    LocalOscShow show;
    Sender sender;
};

/** Whether nobody holds the port on 127.0.0.1 (our sockets allow reuse; the holder does not). */
bool isFree(int port)
{
    // The holder is a temporary, so the probe lasts no longer than this statement and does not
    // keep the port from the module under test.
    return PortHolder(port).port() == port;
}

} // namespace

TEST_F(CustomModules, ANewModuleFromThePageIsLiveAtOnceAndOpensOnceGivenAPort)
{
    const auto id = show.customModules().addModule();
    // Kept to compare with a later lookup: an equal pointer shows that the module was not rebuilt.
    auto* live = module(id);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->getId(), id);
    EXPECT_TRUE(isPortOpenError(live->getModule()));
    EXPECT_FALSE(live->getModule().isWaitingToOpen()) << "port -1 stays closed";
    EXPECT_TRUE(live->getModule().isEnabled());
    ASSERT_NE(live->getMessageForwarder(), nullptr);
    EXPECT_EQ(live->getMessageForwarder()->getModuleId(), id);

    const auto port = freePort();
    moduleTree(id).setPort(port, nullptr);
    ASSERT_TRUE(waitOpen(id));
    EXPECT_EQ(module(id), live) << "a port change keeps the module";
    // The module has no translations, so an address that nothing acts on is enough to make it
    // count as connected.
    send(port, "/hello");
    EXPECT_TRUE(pumpUntil([&] { return isConnected(live->getModule()); }));
}

TEST_F(CustomModules, AGain01TranslationToChannelThreeAppliesTheExactDecibels)
{
    const auto port = freePort();
    const auto id = addModule(port);
    const auto translation =
        addTranslation(moduleTree(id), "/desk/fader", "input/channel/gain01", R"({"channel": 3})");
    ASSERT_TRUE(waitOpen(id));
    auto channel = input(3);

    // The default range runs from -96 to 24 dB, 120 dB in all: 0.5 gives -96 + 60 = -36 and 0.75
    // gives -96 + 90 = -6. Inputs are held to 0..1 first, so 1.7 ends at 24 and -0.2 at -96.
    // Neighbouring rows expect different gains; otherwise a wait could pass on the result of the
    // row before.
    for (const auto& [value, decibels] :
         {std::pair(0.5f, -36.0f), std::pair(1.7f, 24.0f), std::pair(-0.2f, -96.0f), std::pair(0.75f, -6.0f),
          std::pair(1.0f, 24.0f)})
    {
        SCOPED_TRACE(value);
        send(port, "/desk/fader", {f32(value)});
        EXPECT_TRUE(pumpUntil([&] { return channel.getGain() == decibels; })) << channel.getGain();
    }

    // New options rebuild the translator.
    moduleTree(id)
        .getTranslations()
        .findById(translation)
        ->setProperties(R"({"channel": 3, "min": -60, "max": 0})", nullptr);
    // With the range now -60 to 0, a quarter of the way is -60 + 15 = -45 dB. The old range would
    // have given -66.
    send(port, "/desk/fader", {f32(0.25f)});
    EXPECT_TRUE(pumpUntil([&] { return channel.getGain() == -45.0f; })) << channel.getGain();
    // An integer argument is taken like a float: 0 is the lower end, -60 dB.
    send(port, "/desk/fader", {i32(0)});
    EXPECT_TRUE(pumpUntil([&] { return channel.getGain() == -60.0f; })) << channel.getGain();

    // Without a channel option the first argument names the channel, by number or name.
    input(6).setName("Bass", nullptr);
    addTranslation(moduleTree(id), "/any/gain", "input/channel/gain");
    addTranslation(moduleTree(id), "/out/delay", "output/channel/delay");
    send(port, "/any/gain", {i32(2), f32(-7.5f)});
    send(port, "/any/gain", {str("Bass"), f32(3.0f)});
    // A float can name the channel too and loses its fraction: 1.9 means output channel 1, which
    // is element 0 in the check below.
    send(port, "/out/delay", {f32(1.9f), f32(12.0f)});
    // The three messages touch three different channels, so one wait can cover them without one
    // result hiding another.
    EXPECT_TRUE(pumpUntil(
        [&]
        {
            return input(2).getGain() == -7.5f && input(6).getGain() == 3.0f &&
                   show.channels().getOutputChannels()[0].getDelay() == 12.0f;
        }));
}

TEST_F(CustomModules, SourcesAreDrivenByTranslationsWithTheirModes)
{
    auto source = show.addSource("Lead", 9);
    show.show.getVenueReader().getBoundaries().setBounds({{-10.0f, -5.0f, 0.0f}, {10.0f, 5.0f, 4.0f}},
                                                         nullptr);
    const auto port = freePort();
    const auto id = addModule(port);
    // The source is fixed in the options, so the arguments of "/pos" are coordinates from the
    // first one on. "/turn" below has no such option and expects the source in front of its value.
    addTranslation(moduleTree(id), "/pos", "immersive/source/position", R"({"property": "xy", "source": 9})");
    addTranslation(moduleTree(id), "/turn", "immersive/source/rotation", R"({"property": "pitch"})");
    ASSERT_TRUE(waitOpen(id));

    send(port, "/pos", {f32(1.0f), f32(2.0f)});
    EXPECT_TRUE(pumpUntil([&] { return source.getX() == 1.0f && source.getY() == 2.0f; }));
    // The trailing "prop" makes the numbers relative to the venue box, from -1 to 1 on each axis.
    // x spans -10 to 10, so 0.5 becomes 5; y spans -5 to 5, so -1 becomes -5.
    send(port, "/pos", {f32(0.5f), f32(-1.0f), str("prop")});
    EXPECT_TRUE(pumpUntil([&] { return source.getX() == 5.0f && source.getY() == -5.0f; }));
    send(port, "/turn", {str("Lead"), f32(-20.0f)});
    EXPECT_TRUE(pumpUntil([&] { return source.getPitch() == -20.0; }));
}

TEST_F(CustomModules, TranslationsFollowTheirTrees)
{
    const auto port = freePort();
    const auto id = addModule(port);
    ASSERT_TRUE(waitOpen(id));
    auto* live = module(id);
    auto translations = moduleTree(id).getTranslations();
    // Keeps the sequence of gains and not just the latest one, so a write by a translation that
    // should be silent would show up in the final comparison.
    ValueRecorder gains(input(1).getValueTree(), ids::INPUT_CHANNEL::gain_dB);

    // Added while open: fires for the next message.
    const auto first = addTranslation(moduleTree(id), "/a", "input/channel/gain", R"({"channel": 1})");
    send(port, "/a", {f32(-1.0f)});
    ASSERT_TRUE(pumpUntil([&] { return gains.values.size() == 1; }));

    // A new source address: the old one no longer fires.
    translations.findById(first)->setSource("/b", nullptr);
    // Sent ahead of "/b" on purpose: if the old address still fired, -2 would be recorded before
    // -3.
    send(port, "/a", {f32(-2.0f)});
    send(port, "/b", {f32(-3.0f)});
    // Waiting for at least two values, not exactly two, lets a surplus write through to the
    // comparison below, where it is shown by value.
    ASSERT_TRUE(pumpUntil([&] { return gains.values.size() >= 2; }));

    // Two translations of one address both fire, in handler order.
    addTranslation(moduleTree(id), "/b", "input/channel/gain01", R"({"channel": 1, "min": -10, "max": 10})");
    // The first translation writes 0.5 dB as it comes; the second maps 0.5 onto -10..10 and writes
    // 0 dB. Two values from one message, and their order tells which handler ran first.
    send(port, "/b", {f32(0.5f)});
    ASSERT_TRUE(pumpUntil([&] { return gains.values.size() >= 4; }));

    // Removed: stops before the next message.
    translations.removeById(first);
    // The remaining translation maps 1.0 to 10 dB. The removed one would have written 1.0 itself.
    send(port, "/b", {f32(1.0f)});
    ASSERT_TRUE(pumpUntil([&] { return gains.values.size() >= 5; }));
    // -1 came from "/a", -3 from "/b" after the address change, 0.5 and 0 from the shared address,
    // and 10 from the translation left at the end.
    EXPECT_EQ(gains.values, (std::vector<float>{-1.0f, -3.0f, 0.5f, 0.0f, 10.0f}));

    // A target no factory knows has no translator until it is changed to one that is known.
    LogSince log;
    const auto unknown = addTranslation(moduleTree(id), "/c", "input/channel/fader", R"({"channel": 1})");
    EXPECT_EQ(log.count("Unhandled immersive translation id: input/channel/fader"), 1);
    // Counts the gain01 translation that is still there; the unknown one adds nothing although its
    // tree is in the collection.
    EXPECT_EQ(live->getNumTranslators(), 1u);
    translations.findById(unknown)->setTranslation("input/channel/mute", nullptr);
    EXPECT_EQ(live->getNumTranslators(), 2u);
    send(port, "/c", {i32(1)});
    EXPECT_TRUE(pumpUntil([&] { return input(1).getMute(); }));
    EXPECT_EQ(module(id), live) << "translations never rebuild the module";
}

TEST_F(CustomModules, TwoTranslationsSharingAnIdOrChangingTheirIdStayInLineWithTheirTrees)
{
    const auto port = freePort();
    const auto id = addModule(port);
    ASSERT_TRUE(waitOpen(id));
    auto* live = module(id);
    auto translations = moduleTree(id).getTranslations();

    const auto first = addTranslation(moduleTree(id), "/x", "input/channel/gain", R"({"channel": 1})");
    const auto second = addTranslation(moduleTree(id), "/y", "input/channel/gain", R"({"channel": 2})");
    // The second takes the first one's id: both keep their translators.
    translations.findById(second)->setId(first, nullptr);
    // Translators have to be tied to their trees and not to the id text, or the second would now
    // replace or hide the first.
    EXPECT_EQ(live->getNumTranslators(), 2u);
    // Removing one removes its own translator only.
    translations.removeById(first); // the first tree of that id: the "/x" translation
    EXPECT_EQ(live->getNumTranslators(), 1u);
    send(port, "/x", {f32(-4.0f)});
    // Sent after "/x", so once its -5 dB has arrived, an effect of "/x" would already be visible
    // on channel 1.
    send(port, "/y", {f32(-5.0f)});
    EXPECT_TRUE(pumpUntil([&] { return input(2).getGain() == -5.0f; }));
    EXPECT_NE(input(1).getGain(), -4.0f);
    // The same id again, which now finds the remaining "/y" tree.
    translations.removeById(first);
    EXPECT_EQ(live->getNumTranslators(), 0u);
}

TEST_F(CustomModules, TheBuiltInInterfaceIsServedOnlyWhileSwitchedOn)
{
    const auto port = freePort();
    const auto id = addModule(port, true);
    // A translation is independent of the built-in interface, so "/marker" works in both switch
    // positions and can mark the point up to which messages have been handled.
    addTranslation(moduleTree(id), "/marker", "input/channel/gain", R"({"channel": 1})");
    ASSERT_TRUE(waitOpen(id));
    auto* live = module(id);
    EXPECT_TRUE(live->hasSelvaneInterface());
    ValueRecorder gains(input(1).getValueTree(), ids::INPUT_CHANNEL::gain_dB);

    send(port, "/selvane/input/channel/1/fader", {f32(-9.0f)});
    ASSERT_TRUE(pumpUntil([&] { return input(1).getGain() == -9.0f; }));

    // Not the custom module's business: pause reaches only the main input.
    send(port, "/selvane/mainosc", {str("pause")});
    // When this gain arrives, the pause before it has been through the module as well, so the
    // check of the main input is not made too early.
    send(port, "/marker", {f32(-8.0f)});
    ASSERT_TRUE(pumpUntil([&] { return input(1).getGain() == -8.0f; }));
    EXPECT_TRUE(show.mainOsc().isEnabled());

    moduleTree(id).setSelvaneInterface(false, nullptr);
    EXPECT_FALSE(live->hasSelvaneInterface());
    send(port, "/selvane/input/channel/1/fader", {f32(-7.0f)});
    send(port, "/marker", {f32(-6.0f)});
    ASSERT_TRUE(pumpUntil([&] { return input(1).getGain() == -6.0f; }));
    // The -7 sent while the interface was off is absent; -6 came from the marker that followed it.
    EXPECT_EQ(gains.values, (std::vector<float>{-9.0f, -8.0f, -6.0f}));

    moduleTree(id).setSelvaneInterface(true, nullptr);
    EXPECT_TRUE(live->hasSelvaneInterface());
    live->updateSelvaneInterface(); // asked again: still the one handler
    EXPECT_TRUE(live->hasSelvaneInterface());
    send(port, "/selvane/input/channel/1/fader", {f32(-5.0f)});
    EXPECT_TRUE(pumpUntil([&] { return input(1).getGain() == -5.0f; }));
}

TEST_F(CustomModules, ADisabledModuleKeepsItsPortButNeitherForwardsNorTranslates)
{
    const auto port = freePort();
    const auto id = addModule(port);
    addTranslation(moduleTree(id), "/g", "input/channel/gain", R"({"channel": 1})");
    ASSERT_TRUE(waitOpen(id));
    ForwardRecorder listener;
    // Added before the module is disabled, so the message dropped below has a listener it could
    // have reached.
    module(id)->getMessageForwarder()->addListener(&listener);
    ValueRecorder gains(input(1).getValueTree(), ids::INPUT_CHANNEL::gain_dB);

    moduleTree(id).setEnabled(false, nullptr);
    EXPECT_FALSE(module(id)->getModule().isEnabled());
    EXPECT_FALSE(isFree(port)) << "the gate closes, the port stays open";
    // Taken after the gate has closed, as the baseline for exactly one more message.
    const auto received = module(id)->getModule().getReceivedMessageCount();
    send(port, "/g", {f32(-1.0f)});
    // Messages are counted even while the module is disabled. The rise shows that "/g" did arrive
    // and was dropped, so enabling the module again cannot let it through late.
    ASSERT_TRUE(pumpUntil([&] { return module(id)->getModule().getReceivedMessageCount() == received + 1; }));

    moduleTree(id).setEnabled(true, nullptr);
    send(port, "/g", {f32(-2.0f)});
    // Translation and forwarding are separate results of one message, so both are waited for
    // before the lists are compared.
    ASSERT_TRUE(pumpUntil([&] { return input(1).getGain() == -2.0f && !listener.lines.empty(); }));
    EXPECT_EQ(gains.values, (std::vector<float>{-2.0f}));
    EXPECT_EQ(listener.lines, (std::vector<std::string>{(id + " /g").toStdString()}));
    // The module outlives this local listener, which therefore has to be taken off before the test
    // returns.
    module(id)->getMessageForwarder()->removeListener(&listener);
}

TEST_F(CustomModules, ASubscribedListenerReceivesTheAddressesInOrderOnTheMessageThread)
{
    const auto port = freePort();
    const auto id = addModule(port, true);
    addTranslation(moduleTree(id), "/t", "input/channel/mute", R"({"channel": 1})");
    ASSERT_TRUE(waitOpen(id));

    // No listener yet: nothing is kept, translations still work.
    send(port, "/before");
    send(port, "/t", {i32(1)});
    // "/before" was sent first, so by now it has been handled without a listener and must not turn
    // up in the lines later.
    ASSERT_TRUE(pumpUntil([&] { return input(1).getMute(); }));

    ForwardRecorder listener;
    module(id)->getMessageForwarder()->addListener(&listener);
    send(port, "/first", {f32(1.0f)});
    // A bundle is forwarded message by message. Its parts cover an address nothing handles, one
    // for the built-in interface and one with a translation: being handled does not keep a message
    // from the listener.
    ASSERT_TRUE(
        sender.send(port, bundle({message("/second/part"), message("/selvane/input/channel/2/mute", {i32(1)}),
                                  message("/t", {i32(0)})})));
    send(port, "/last");
    // One line from "/first", three from the bundle and one from "/last".
    ASSERT_TRUE(pumpUntil([&] { return listener.lines.size() == 5; }));
    const auto prefix = id.toStdString() + " ";
    EXPECT_EQ(listener.lines, (std::vector<std::string>{prefix + "/first", prefix + "/second/part",
                                                        prefix + "/selvane/input/channel/2/mute",
                                                        prefix + "/t", prefix + "/last"}));
    EXPECT_TRUE(listener.onMessageThread);

    // Unsubscribed: the next tick stops forwarding.
    module(id)->getMessageForwarder()->removeListener(&listener);
    EXPECT_TRUE(pumpUntil([&] { return !module(id)->getMessageForwarder()->isForwarding(); }));

    // A module destroyed while the page listens tells it.
    module(id)->getMessageForwarder()->addListener(&listener);
    show.customModules().removeById(id);
    // Removing the tree destroys the module before the call returns, so no pumping is needed. The
    // forwarder went with it, which is why the listener is not removed afterwards.
    EXPECT_EQ(listener.deleted, 1);
    EXPECT_EQ(module(id), nullptr);
}

TEST_F(CustomModules, RemovingAModuleTreeClosesItsPort)
{
    const auto port = freePort();
    const auto id = addModule(port);
    ASSERT_TRUE(waitOpen(id));
    // Shows that the probe does see the open port; without this the check at the end could pass
    // for a port that was never taken.
    EXPECT_FALSE(isFree(port));
    show.customModules().removeById(id);
    EXPECT_EQ(module(id), nullptr);
    EXPECT_TRUE(show.oscManager.getCustomModuleManager().getModules().empty());
    // Checked without pumping: the port has to be closed by the time the removal returns.
    EXPECT_TRUE(isFree(port));
}

TEST_F(CustomModules, AChangedIdRebuildsTheModuleAndRemovingTheTreeStillClosesThePort)
{
    const auto port = freePort();
    const auto oldId = addModule(port);
    ASSERT_TRUE(waitOpen(oldId));
    // Taken before the rename because the old id no longer finds the tree afterwards.
    auto tree = moduleTree(oldId);

    tree.setId("Renamed", nullptr);
    EXPECT_EQ(module(oldId), nullptr);
    ASSERT_NE(module("Renamed"), nullptr);
    EXPECT_EQ(module("Renamed")->getMessageForwarder()->getModuleId(), "Renamed");
    EXPECT_EQ(show.oscManager.getCustomModuleManager().getModules().size(), 1u);
    // The port went down with the old module, so the rebuilt one has to open it again.
    ASSERT_TRUE(waitOpen("Renamed"));

    show.customModules().removeById("Renamed");
    EXPECT_TRUE(show.oscManager.getCustomModuleManager().getModules().empty());
    EXPECT_TRUE(isFree(port)) << "no module is left behind with the port open";
}

TEST_F(CustomModules, OfTwoTreesSharingAnIdTheOneAddedLastHasTheModuleUntilItGoes)
{
    const auto firstPort = freePort();
    const auto secondPort = freePort();
    const auto firstId = addModule(firstPort);
    ASSERT_TRUE(waitOpen(firstId));
    // The tree itself is kept, since an id shared by two trees cannot tell which of them a module
    // belongs to.
    const auto firstTree = moduleTree(firstId).getValueTree();

    LogSince log;
    const auto secondId = addModule(secondPort);
    auto secondTree = moduleTree(secondId);
    // The second module is live under its own id first; the clash arises only through this rename.
    secondTree.setId(firstId, nullptr);
    EXPECT_TRUE(log.contains("Custom OSC module id " + firstId.toStdString() + " is used twice"));
    ASSERT_EQ(show.oscManager.getCustomModuleManager().getModules().size(), 1u);
    ASSERT_NE(module(firstId), nullptr);
    EXPECT_EQ(module(firstId)->getTree(), secondTree.getValueTree());
    EXPECT_TRUE(isFree(firstPort)) << "the earlier module is gone with its port";
    // The id is the same as in the first wait, but it now stands for the module on the second
    // port.
    ASSERT_TRUE(waitOpen(firstId));
    EXPECT_FALSE(isFree(secondPort));

    // The later tree goes: the earlier tree, still there, gets its module back.
    show.show.getOscReader().getCustomModules().getValueTree().removeChild(secondTree.getValueTree(),
                                                                           nullptr);
    // The later tree was removed as a tree, not by id, because both carry the same one. The
    // earlier tree was not touched, yet it has a module again at once.
    ASSERT_NE(module(firstId), nullptr);
    EXPECT_EQ(module(firstId)->getTree(), firstTree);
    EXPECT_TRUE(isFree(secondPort));
    // The module is back immediately, its port only after some pumping.
    ASSERT_TRUE(waitOpen(firstId));

    show.customModules().removeById(firstId);
    EXPECT_TRUE(show.oscManager.getCustomModuleManager().getModules().empty());
    EXPECT_TRUE(isFree(firstPort));
}

TEST_F(CustomModules, RemovingTheEarlierOfTwoTreesSharingAnIdLeavesTheLaterOnesModule)
{
    const auto port = freePort();
    // Port -1 keeps the earlier module closed, so the port probed at the end can only be held by
    // the later one.
    const auto firstId = addModule(-1);
    const auto secondId = addModule(port);
    moduleTree(secondId).setId(firstId, nullptr);
    ASSERT_TRUE(waitOpen(firstId));
    auto* live = module(firstId);
    const auto firstTree = show.customModules().getValueTree().getChild(0);
    // Makes sure that child 0 really is the tree without the module; otherwise the removal below
    // would test the opposite case.
    ASSERT_NE(live->getTree(), firstTree);

    show.customModules().getValueTree().removeChild(firstTree, nullptr);
    // The same pointer, not merely some module with this id: the later one must not be rebuilt
    // either.
    EXPECT_EQ(module(firstId), live);
    EXPECT_FALSE(isFree(port));
}

TEST_F(CustomModules, RenamingAndTranslationsNeitherMakeNorRemoveModules)
{
    // No port is needed, since this concerns which modules exist and not what they receive.
    const auto id = addModule(-1);
    auto* live = module(id);
    moduleTree(id).setName("Lighting desk", nullptr);
    const auto translation = addTranslation(moduleTree(id), "/x", "input/channel/gain");
    EXPECT_EQ(show.oscManager.getCustomModuleManager().getModules().size(), 1u);
    moduleTree(id).getTranslations().removeById(translation);
    EXPECT_EQ(show.oscManager.getCustomModuleManager().getModules().size(), 1u);
    EXPECT_EQ(module(id), live);
}

TEST_F(CustomModules, ADamagedModuleTreeWithoutTranslationsIsServedWithoutThem)
{
    LogSince log;
    juce::ValueTree damaged(vt::types::CUSTOM_OSC_MODULE);
    damaged.setProperty(ids::CUSTOM_OSC_MODULE::id, "Bare", nullptr);
    damaged.setProperty(ids::CUSTOM_OSC_MODULE::port, "not a port", nullptr);
    // Appended to the raw tree, past addModule, so the module has to cope without a translations
    // child and with text where a port number belongs.
    show.customModules().getValueTree().appendChild(damaged, nullptr);
    ASSERT_NE(module("Bare"), nullptr);
    EXPECT_TRUE(log.contains("Custom OSC module Bare has no translations collection"));
    EXPECT_EQ(module("Bare")->getNumTranslators(), 0u);

    // Something that is no module in the collection gets none.
    show.customModules().getValueTree().appendChild(juce::ValueTree("SOMETHING_ELSE"), nullptr);
    EXPECT_EQ(show.oscManager.getCustomModuleManager().getModules().size(), 1u);
}

// The channel bridge following the show: what its two notifiers pass on when shows open and
// close and when channel trees change, and what its documents hold meanwhile.

#include "bridge/channels/ChannelsInterface.h"
#include "bridge/kit/Json.h"
#include "bridge/support/BridgeRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

using Journal = std::vector<std::string>;

/** Writes "<name>:<identifier>" into a shared journal and may run a test action. */
class Emitter : public DataChangedListener
{
public:
    // The journal is taken by reference and must outlive the emitter; the name is copied in and
    // moved to its member.
    Emitter(std::string nameToUse, Journal& journalToUse)
        : name(std::move(nameToUse))
        , journal(journalToUse)
    {
    }
    void dataChanged(const juce::Identifier& identifier) override
    {
        // The entry goes in before onCall runs, so anything the action causes to be journalled
        // comes after the call that caused it.
        journal.push_back(name + ":" + identifier.toString().toStdString());
        if (onCall)
            onCall();
    }

    std::string name;
    // Shared by both emitters of the fixture, so one vector shows the order between the two
    // notifiers as well as the calls on each.
    Journal& journal;
    std::function<void()> onCall;
};

// Member order matters: the bridge is declared last and so destroyed first, while the emitters,
// the journal and the rig's manager it was built from still exist.
class ChannelsFollowingTheShow : public ::testing::Test
{
protected:
    /** The bridge with an emitter on each notifier, as the web host binds them. */
    void bind()
    {
        bridge->getInputChannelsNotifier().addListener(&inputs);
        bridge->getOutputChannelsNotifier().addListener(&outputs);
    }

    BridgeRig rig;
    Journal journal;
    Emitter inputs{"in", journal};
    Emitter outputs{"out", journal};
    // Held by pointer so that a test can replace or destroy the bridge while the rig and its show
    // live on.
    std::unique_ptr<ChannelsInterface> bridge = std::make_unique<ChannelsInterface>(rig.manager());
};

} // namespace

// The steps form one story on one rig: each starts from the state the one before left, so they
// can't be reordered or dropped singly. The repeated gain, for instance, is silent only because
// the step before it has already set 4.5.
TEST_F(ChannelsFollowingTheShow, NotifiersFireAsShowsOpenCloseAndChange)
{
    bind();
    struct Step
    {
        const char* what;
        std::function<void()> action;
        Journal expected;
    };
    // The counts in the steps build on the new show's size. Going to 130 inputs is expected to
    // give two entries, so the show starts with 128, and going to 127 outputs gives one entry for
    // the single channel removed.
    const Step steps[] = {
        {"opening a show binds input, then output, once each",
         [&] { rig.manager().openNewShow(); },
         {"in:inputChannels", "out:outputChannels"}},
        {"an EQ band gain fires once on the input notifier only",
         [&] { bridge->getInputChannelsReader()[0].getEq().getBands()[0].setGain(4.5f, nullptr); },
         {"in:EQ_BAND"}},
        {"the gain it already has fires nothing",
         [&] { bridge->getInputChannelsReader()[0].getEq().getBands()[0].setGain(4.5f, nullptr); },
         {}},
        {"raising the input count by two fires twice",
         [&] { rig.show().getShowReader().setNumInputChannels(130, nullptr); },
         {"in:INPUT_CHANNEL", "in:INPUT_CHANNEL"}},
        {"lowering the output count fires once per removed channel",
         [&] { rig.show().getShowReader().setNumOutputChannels(127, nullptr); },
         {"out:OUTPUT_CHANNEL"}},
        {"a direct input added fires with its type",
         [&] { bridge->getOutputChannelsReader()[0].getDirectInputs().addDirectInput(3); },
         {"out:DIRECT_INPUT"}},
        {"reordering children fires nothing",
         [&] { bridge->getInputChannelsReader().getValueTree().moveChild(0, 1, nullptr); },
         {}},
        {"closing the show unbinds input, then output",
         [&] { rig.closeShow(); },
         {"in:inputChannels", "out:outputChannels"}},
    };
    for (const auto& step : steps)
    {
        // Cleared before the action, so each expected list holds only what its own step caused.
        journal.clear();
        step.action();
        EXPECT_EQ(journal, step.expected) << step.what;
    }
}

TEST_F(ChannelsFollowingTheShow, AfterCloseTheOldTreesReachNobodyAndTheDocumentsAreAlreadyEmptyWhileClosing)
{
    bind();
    // Opened after binding, so this already journals entries; they are dropped below, before the
    // close under test.
    auto& show = rig.openOffline(2, 1);
    auto oldInputs = show.getChannelsReader().getInputChannels();

    std::vector<juce::String> documentsSeen;
    // Runs inside the notification, so the document is read in the middle of closing and not
    // afterwards. Only the input emitter has this action, which is why exactly one document is
    // expected.
    inputs.onCall = [&] { documentsSeen.push_back(web::toJsonText(bridge->getInputChannelsState())); };
    journal.clear();
    rig.closeShow();
    EXPECT_EQ(journal, (Journal{"in:inputChannels", "out:outputChannels"}));
    // Must stop the test on failure, because the next line indexes the first element.
    ASSERT_EQ(documentsSeen.size(), 1u);
    EXPECT_EQ(documentsSeen[0], R"({"inputChannels":[]})");
}

TEST_F(ChannelsFollowingTheShow, ABridgeMadeWhileAShowIsOpenListsItAtOnce)
{
    rig.openOffline(3, 2);
    // The fixture's own bridge was made before the show opened, so it is replaced by one that has
    // to find the open show in its constructor. Binding follows, since the emitters must sit on
    // the new bridge's notifiers.
    bridge = std::make_unique<ChannelsInterface>(rig.manager());
    bind();
    EXPECT_EQ(bridge->getInputChannelsReader().size(), 3);
    EXPECT_EQ(bridge->getOutputChannelsReader().size(), 2);

    // The journal was not cleared here, so the single expected entry also shows that adding the
    // emitters to a bridge with an open show journals nothing by itself.
    bridge->getInputChannelsReader()[2].setMute(true, nullptr);
    EXPECT_EQ(journal, (Journal{"in:INPUT_CHANNEL"}));
}

TEST_F(ChannelsFollowingTheShow, DestroyingTheBridgeLeavesNoListenerOnTheShowsTrees)
{
    auto& show = rig.openOffline(1, 1);
    bind();
    // The show stays open while the bridge goes. A listener left behind on its trees would be
    // called through a dangling pointer by the mute change below.
    bridge.reset();
    journal.clear();
    show.getChannelsReader().getInputChannels()[0].setMute(true, nullptr);
    EXPECT_TRUE(journal.empty());

    // And while unbound, destroying it touches nothing either.
    rig.closeShow();
    // Made with no show open, so its destructor runs without trees to unbind from.
    auto unbound = std::make_unique<ChannelsInterface>(rig.manager());
    unbound.reset();
}

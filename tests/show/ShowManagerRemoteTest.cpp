// The show manager with shows on the Core simulator: connecting makes a remote show current,
// closing it asks the Core to close its show, and the save question is asked for a remote show
// only when connecting elsewhere or closing the Core's show, and only while the Core has a show
// loaded.

#include "corelink/remote/RemoteShow.h"
#include "coresim/CoreSimulator.h"
#include "coresim/RequestHandler.h"
#include "show/manager/ShowManager.h"
#include "show/support/ManagerTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <functional>

using namespace selvane;
using namespace selvane::test;

namespace
{

coresim::CoreSimulator::Settings coreSettings()
{
    coresim::CoreSimulator::Settings settings;
    settings.synchroniseTrees = true;
    return settings;
}

class ShowManagerRemote : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(core.start()); }

    ShowManager& manager() { return *rig.manager; }
    RemoteShow* remote() { return dynamic_cast<RemoteShow*>(manager().getCurrentShow()); }
    coresim::RequestHandler& requests() { return core.getRequestHandler(); }

    /** Connects to the simulator and waits until the Core's trees have arrived (the Core has a
        show loaded until it is asked to close it). */
    void connect()
    {
        manager().openRemoteConnection("127.0.0.1", core.getPort());
        ASSERT_NE(remote(), nullptr);
        ASSERT_TRUE(pumpUntil([&] { return remote()->getCoreShowManagerInfo().getIsShowLoaded(); }));
    }

    /** Unsaved changes, as the Core reports them for a remote show. */
    void markDirty() { manager().getShow().getShowReader().setIsDirty(true, nullptr); }

    /** The names of the requests the Core received, in order. */
    juce::StringArray requestNames()
    {
        juce::StringArray names;
        for (const auto& request : requests().getRequests())
            names.add(request.name() + ":" + juce::JSON::parse(request.payload())["action"].toString());
        return names;
    }

    coresim::CoreSimulator core{coreSettings()};
    ManagerRig rig;
};

} // namespace

TEST_F(ShowManagerRemote, ConnectingMakesTheCurrentShowARemoteShow)
{
    rig.follow("A");
    manager().openNewShow();
    rig.journal.clear();

    connect();
    EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed", "A opened"}));
    EXPECT_EQ(manager().getShow().getType(), ShowType::remote);
    EXPECT_EQ(rig.prompt.count(), 0u);
    EXPECT_TRUE(manager().getRecentlyOpenedShows().getEntries().empty());

    // A remote show cannot be saved under a new name; a save goes to the Core.
    Captured<SaveResult> saved;
    manager().saveShowAs(saved.callback());
    EXPECT_EQ(saved.values, (std::vector<SaveResult>{SaveResult::failure}));
    manager().saveShow(saved.callback());
    ASSERT_TRUE(pumpUntil([&] { return saved.values.size() == 2; }));
    EXPECT_EQ(saved.values.back(), SaveResult::success);
    EXPECT_EQ(requestNames(), (juce::StringArray{"manageShows:save"}));
    EXPECT_EQ(rig.dialogs.count(), 0u);
}

TEST_F(ShowManagerRemote, ClosingTheCoresShowTellsTheCoreAndKeepsTheRemoteShow)
{
    rig.follow("A");
    connect();
    auto* show = remote();
    rig.journal.clear();

    Captured<CloseResult> closed;
    manager().closeRemoteShow(closed.callback());
    ASSERT_TRUE(pumpUntil([&] { return !closed.values.empty(); }));
    EXPECT_EQ(closed.values, (std::vector<CloseResult>{CloseResult::closed}));
    EXPECT_EQ(requestNames(), (juce::StringArray{"manageShows:close"}));
    EXPECT_EQ(rig.prompt.count(), 0u);
    EXPECT_TRUE(rig.journal.empty()) << "no follower hears of it";
    EXPECT_EQ(remote(), show);
    EXPECT_EQ(show->getConnection().getState(), v2::CoreConnection::ConnectionState::connected);
    EXPECT_TRUE(pumpUntil([&] { return !show->getCoreShowManagerInfo().getIsShowLoaded(); }));

    // The Core refuses: the caller is told it was not closed.
    requests().setAnswerText(R"({"status" : "error", "message" : "busy"})");
    manager().closeRemoteShow(closed.callback());
    ASSERT_TRUE(pumpUntil([&] { return closed.values.size() == 2; }));
    EXPECT_EQ(closed.values.back(), CloseResult::cancelled);

    // closeShow drops the remote show without a question and without a request.
    const auto before = requests().getRequests().size();
    manager().closeShow();
    EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed"}));
    EXPECT_FALSE(manager().hasShow());
    EXPECT_EQ(requests().getRequests().size(), before);
}

TEST_F(ShowManagerRemote, ADirtyRemoteShowIsAskedAboutOnlyForClosingTheCoresShowOrConnectingElsewhere)
{
    // The other operations never ask about a remote show.
    const auto other = rig.writeShow("shows/Other.orvikshow", "Other");
    const std::vector<std::pair<const char*, std::function<void()>>> operations{
        {"new show", [&] { manager().openNewShow(); }},
        {"open a file", [&] { manager().openLocalShow(other); }},
        {"open an example", [&] { manager().loadExampleShow("VantaLab"); }},
        {"close", [&] { manager().closeShow(); }},
    };
    for (const auto& [what, operation] : operations)
    {
        SCOPED_TRACE(what);
        connect();
        markDirty();
        operation();
        EXPECT_EQ(rig.prompt.count(), 0u);
        EXPECT_EQ(remote(), nullptr);
    }

    // Nor does the quit request.
    connect();
    markDirty();
    Captured<SavePopupResult> quit;
    manager().askToSaveIfNeeded(SavePopupReason::closingApplication, quit.callback(), true);
    EXPECT_EQ(quit.values, (std::vector<SavePopupResult>{SavePopupResult::proceed}));
    EXPECT_EQ(rig.prompt.count(), 0u);

    // closeRemoteShow asks; "Cancel" sends nothing and calls nothing.
    rig.follow("A");
    Captured<CloseResult> closed;
    manager().closeRemoteShow(closed.callback());
    ASSERT_EQ(rig.prompt.count(), 1u);
    EXPECT_EQ(rig.prompt.last().message,
              "Would you like to save your changes before closing the current show?");
    rig.prompt.answer(SaveAnswer::cancel);
    EXPECT_TRUE(closed.values.empty());
    EXPECT_TRUE(requests().getRequests().empty());

    // "Yes" saves on the Core, then closes its show.
    manager().closeRemoteShow(closed.callback());
    rig.prompt.answer(SaveAnswer::yes);
    ASSERT_TRUE(pumpUntil([&] { return !closed.values.empty(); }));
    EXPECT_EQ(closed.values, (std::vector<CloseResult>{CloseResult::closed}));
    EXPECT_EQ(requestNames(), (juce::StringArray{"manageShows:save", "manageShows:close"}));
    EXPECT_TRUE(rig.journal.empty());

    // With no show loaded on the Core there is nothing to ask about.
    ASSERT_TRUE(pumpUntil([&] { return !remote()->getCoreShowManagerInfo().getIsShowLoaded(); }));
    markDirty();
    manager().closeRemoteShow(closed.callback());
    ASSERT_TRUE(pumpUntil([&] { return closed.values.size() == 2; }));
    EXPECT_EQ(rig.prompt.count(), 2u);

    // closeRemoteShow with an offline show, or none, does nothing.
    manager().openNewShow();
    manager().closeRemoteShow(closed.callback());
    manager().closeShow();
    manager().closeRemoteShow(closed.callback());
    EXPECT_EQ(closed.values.size(), 2u);
    EXPECT_EQ(requestNames().size(), 3);
}

TEST_F(ShowManagerRemote, ConnectingElsewhereAsksAndYesSavesOnTheCoreFirst)
{
    rig.follow("A");
    connect();
    markDirty();
    const auto firstClient = core.getNumClients();

    manager().openRemoteConnection("127.0.0.1", core.getPort());
    ASSERT_EQ(rig.prompt.count(), 1u);
    EXPECT_EQ(rig.prompt.last().message, "Would you like to save your changes before opening another show?");
    rig.prompt.answer(SaveAnswer::yes);
    EXPECT_EQ(core.getNumClients(), firstClient) << "no new connection before the save has answered";

    ASSERT_TRUE(pumpUntil([&] { return core.getNumClients() == firstClient + 1; }));
    ASSERT_FALSE(requests().getRequests().empty());
    EXPECT_EQ(requests().getRequests().front().clientIndex, firstClient - 1);
    EXPECT_EQ(requestNames(), (juce::StringArray{"manageShows:save"}));
    EXPECT_NE(remote(), nullptr);

    // A save the Core refuses is a failed save: the switch would stop there.
    ASSERT_TRUE(pumpUntil([&] { return remote()->getCoreShowManagerInfo().getIsShowLoaded(); }));
    markDirty();
    requests().setAnswerText(R"({"status" : "error", "message" : "disk full"})");
    Captured<SavePopupResult> asked;
    manager().askToSaveIfNeeded(SavePopupReason::openingAnotherShow, asked.callback(), false);
    rig.prompt.answer(SaveAnswer::yes);
    ASSERT_TRUE(pumpUntil([&] { return !asked.values.empty(); }));
    EXPECT_EQ(asked.values, (std::vector<SavePopupResult>{SavePopupResult::saveFailed}));
}

TEST_F(ShowManagerRemote, ARemoteShowThatCannotConnectStillBecomesCurrent)
{
    const auto port = core.getPort();
    core.stop();

    rig.follow("A");
    manager().openRemoteConnection("127.0.0.1", port);
    ASSERT_NE(remote(), nullptr);
    EXPECT_NE(remote()->getConnection().getState(), v2::CoreConnection::ConnectionState::connected);
    EXPECT_EQ(rig.journal, (Journal{"A opened"}));
}

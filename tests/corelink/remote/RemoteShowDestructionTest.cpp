// A remote show destroyed from inside one of its own callbacks (as the show manager closes the
// show after the answer to a save it asked for) or while requests wait. Run under the
// AddressSanitizer build, these show that nothing of the destroyed show is used afterwards.

#include "RemoteShowTestSupport.h"

#include "support/Pump.h"

#include "corelink/sync/SyncTreeIds.h"
#include "coresim/SimulatedMetering.h"
#include "coresim/TreeSyncHandler.h"
#include "model/vocabulary/Vocabulary.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace selvane;
using namespace selvane::test;
using coresim::RequestHandler;

namespace
{

/** One way of starting requests whose callbacks end the show; `end` destroys it. */
struct Case
{
    std::string name;
    // Decides how the case ends: by an answer, by two answers to one request, or, with none, by a
    // timeout.
    RequestHandler::AnswerMode mode;
    std::function<void(RemoteShow&, const std::function<void()>& end)> start;
};

std::vector<Case> cases()
{
    using Mode = RequestHandler::AnswerMode;
    // The callback captures end by value. It usually runs after start has returned, when the
    // temporary function passed in as end no longer exists.
    const auto save = [](RemoteShow& show, const std::function<void()>& end)
    { static_cast<Show&>(show).save([end](SaveResult) { end(); }); };
    const auto close = [](RemoteShow& show, const std::function<void()>& end)
    { RemoteShowTestAccess::closeShow(show, [end](CloseResult) { end(); }); };
    const auto open = [](RemoteShow& show, const std::function<void()>& end)
    { show.openShow("show-2", [end](const juce::String&) { end(); }); };
    const auto load = [](RemoteShow& show, const std::function<void()>& end)
    { show.loadSnapshot("input", "Show", 1.0, [end](const juce::String&) { end(); }); };
    // Copies save as well, since this lambda is returned from cases() and outlives the local
    // variables there.
    const auto twoSaves = [save](RemoteShow& show, const std::function<void()>& end)
    {
        save(show, end);
        save(show, end); // answered or expired together with the first: dropped with the show
    };
    // An empty file gives no archive to send, so this request fails without the Core and may call
    // back before start returns.
    const auto failedUpload = [](RemoteShow& show, const std::function<void()>& end)
    { show.uploadShow(juce::File(), [end](const juce::String&) { end(); }); };

    return {
        {"save answered", Mode::normal, save},
        {"save answered twice", Mode::twice, save},
        {"save timed out", Mode::none, save},
        {"close answered", Mode::normal, close},
        {"open answered", Mode::normal, open},
        {"snapshot load timed out", Mode::none, load},
        {"two saves answered", Mode::normal, twoSaves},
        {"two saves timed out", Mode::none, twoSaves},
        {"upload without an archive", Mode::normal, failedUpload},
    };
}

} // namespace

TEST(RemoteShowDestruction, ACallbackMayDestroyTheShow)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.name);
        // A new link for each case, because the case before it has destroyed its show.
        RemoteLink link;
        ASSERT_TRUE(link.open());
        // Set after opening, so that the opening itself still gets normal answers.
        link.core().setAnswerMode(c.mode);

        int calls = 0;
        c.start(*link.show,
                [&]
                {
                    // Counted before the reset: destroying the show may also destroy the function
                    // now running, and its captures could not be read after that.
                    ++calls;
                    link.show.reset();
                });
        // Null already if the callback ran during start, as the upload without an archive may do;
        // there is then no request to follow.
        if (link.show != nullptr)
        {
            ASSERT_TRUE(link.showToCoreDelivered());
            // The clock moves only once the requests have reached the Core, so these cases test a
            // request that was sent and left unanswered.
            if (c.mode == RequestHandler::AnswerMode::none)
                link.clock.passAllTimeouts();
            ASSERT_TRUE(pumpUntil([&] { return link.show == nullptr; }));
        }
        // Whatever was still on its way reaches nobody.
        ASSERT_TRUE(pumpUntil([&] { return link.simulator.getNumOpenClients() == 0; }));
        // Runs what is still queued, so that a late second callback would be counted before the
        // check.
        ASSERT_TRUE(drainPostedMessages());
        // One call even where two saves waited or the Core answered twice: whatever was left went
        // with the show.
        EXPECT_EQ(calls, 1);
    }
}

TEST(RemoteShowDestruction, DestroyingTheShowWhileRequestsWaitCallsNeitherCallback)
{
    RemoteLink link;
    ASSERT_TRUE(link.open());
    link.core().setAnswerMode(RequestHandler::AnswerMode::none);

    int calls = 0;
    static_cast<Show&>(*link.show).save([&](SaveResult) { ++calls; });
    link.show->openShow("show-2", [&](const juce::String&) { ++calls; });
    // Both requests must be on the Core's side first, so that the show is destroyed while they are
    // really waiting.
    ASSERT_TRUE(link.showToCoreDelivered());
    link.show.reset();

    // Passing the timeouts after the destruction gives any timeout left behind the chance to fire
    // and be counted.
    link.clock.passAllTimeouts();
    ASSERT_TRUE(pumpUntil([&] { return link.simulator.getNumOpenClients() == 0; }));
    ASSERT_TRUE(drainPostedMessages());
    EXPECT_EQ(calls, 0);
}

namespace
{

/** Destroys the show when the SHOW tree's name changes. */
struct DestroyOnNameChange : juce::ValueTree::Listener
{
    // Takes the tree by value and listens on the member copy. JUCE registers listeners with the
    // particular ValueTree object, and this handle keeps the shared data alive after the show is
    // gone, so the destructor can still unregister.
    DestroyOnNameChange(juce::ValueTree tree_, std::unique_ptr<RemoteShow>& show_)
        : tree(tree_)
        , show(show_)
    {
        tree.addListener(this);
    }
    ~DestroyOnNameChange() override { tree.removeListener(this); }

    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        // The show goes away in the middle of a property notification, while the code applying the
        // change is still on the call stack.
        if (property == ids::SHOW::name)
            show.reset();
    }

    juce::ValueTree tree;
    // Refers to the owner's pointer itself, so the reset is visible to the test as link.show
    // turning null.
    std::unique_ptr<RemoteShow>& show;
};

/** Destroys the show when the link is lost or meter data is reported. */
struct DestroyingListener : v2::CoreConnection::ClientToCoreConnection::Listener, MeteringClient::Listener
{
    explicit DestroyingListener(std::unique_ptr<RemoteShow>& show_)
        : show(show_)
    {
    }
    void messageReceived(v2::CoreConnection::ClientToCoreConnection&, std::uint32_t,
                         v2::CoreConnection::Payload) override
    {
    }
    void connectionLost() override { show.reset(); }
    // Called from the metering client's tick, so the client's owner is destroyed while the client
    // is still notifying.
    void meterDataChanged(MeterData&) override { show.reset(); }

    std::unique_ptr<RemoteShow>& show;
};

} // namespace

TEST(RemoteShowDestruction, TheShowMayBeDestroyedByAFollowerOfItsTreesItsLinkOrItsMeters)
{
    {
        SCOPED_TRACE("a tree listener while the Core's change is applied");
        RemoteLink link;
        ASSERT_TRUE(link.open());
        // Declared after the link and so destroyed first; by then the show is normally gone and
        // the follower's own tree handle is what remains.
        DestroyOnNameChange follower(link.show->getShowReader().getValueTree(), link.show);
        // The change is made in the Core's tree and reaches the show by synchronisation, so the
        // follower runs while a received change is being applied.
        link.simulator.getTreeSync()
            ->getTree(syncTreeIds::show)
            .setProperty(ids::SHOW::name, "Next", nullptr);
        ASSERT_TRUE(pumpUntil([&] { return link.show == nullptr; }));
        ASSERT_TRUE(drainPostedMessages());
    }
    {
        SCOPED_TRACE("a connection listener when the link is lost");
        RemoteLink link;
        ASSERT_TRUE(link.open());
        DestroyingListener follower(link.show);
        link.show->getConnection().addListener(&follower);
        // Closes the Core's end, so the show learns of the loss from its connection and not
        // through a call of its own.
        link.coreClient().close();
        ASSERT_TRUE(pumpUntil([&] { return link.show == nullptr; }));
        ASSERT_TRUE(drainPostedMessages());
    }
    {
        SCOPED_TRACE("a metering listener");
        RemoteLink link;
        ASSERT_TRUE(link.open());
        DestroyingListener follower(link.show);
        link.show->getMeteringClient().addListener(&follower);
        auto& metering = link.simulator.getMetering();
        // Group 5 is the one the metering client listens to. The packet is sent directly, without
        // starting the simulator's stream.
        ASSERT_TRUE(link.coreClient().sendMessage(
            5, metering.renderPacket(MeterDataType::inputLevels, coresim::MeterPacketForm::compressed)));
        ASSERT_TRUE(pumpUntil([&] { return link.show == nullptr; }));
        ASSERT_TRUE(drainPostedMessages());
    }
}

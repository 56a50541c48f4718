/*
 * Runs the program's tree synchronisation against a simulated Core over a local connection and
 * checks that both sides end up with equal trees. A test usually builds one set of trees for each
 * side, joins them with a SyncLink, changes one side, waits until that direction is delivered and
 * only then compares trees or counts messages. The wait is essential, because changes travel as
 * messages and a comparison made earlier would see the old state. Other tests cover full copies,
 * reconnecting, a second client, malformed data and a client destroyed while it applies a change.
 */
#include "SyncTestSupport.h"

#include "support/Pump.h"

#include "corelink/sync/SyncTreeIds.h"
#include "corelink/sync/ValueTreeSynchronisation.h"
#include "model/core/CoreTrees.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/immersive/ImmersiveTypes.h"
#include "model/osc/OscTypes.h"
#include "model/show/Show.h"
#include "model/snapshotlist/SnapshotsList.h"
#include "model/vt/Framework.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

namespace
{

using namespace selvane;
using namespace selvane::test;
using ValueTreeSynchronisation::ChangeType;
namespace treeIds = selvane::syncTreeIds;

constexpr auto treeSyncGroup = static_cast<std::uint32_t>(v2::CoreConnection::MessageGroup::treeSync);

/** The Core and the program start with equal CHANNELS and IMMERSIVE trees. */
struct TwoTrees
{
    TwoTrees()
    {
        core = {{treeIds::channels, makeChannelsTree(3)}, {treeIds::immersive, makeImmersiveTree(2)}};
        // A ValueTree is a handle to shared data, so a plain copy would give both sides the same
        // tree and every comparison would succeed without a message. createCopy makes separate
        // data.
        for (const auto& [id, tree] : core)
            program.emplace_back(id, tree.createCopy());
    }
    coresim::SimulatedTrees core;
    coresim::SimulatedTrees program;
};

/** A show as the program holds one; its operations are not used here. */
class ProgramShow : public Show
{
public:
    ProgramShow()
        : Show(ShowType::remote)
    {
    }
    // The callback is never run, here or in the overrides below, so nothing may wait for one of
    // these operations.
    void save(SaveCallback) override {}
    void forEachSnapshotSection(SectionFunction) const override {}
    void loadSnapshot(const juce::String&, const juce::String&, std::optional<double>, ReplyCallback) override
    {
    }
    void saveSnapshot(const juce::String&, const juce::String&, ReplyCallback) override {}
    void deleteSnapshot(const juce::String&, const juce::String&, ReplyCallback) override {}
};

/** The changes of every type, made to a CHANNELS and an IMMERSIVE tree. */
void changeEveryWay(juce::ValueTree channels, juce::ValueTree immersive)
{
    // Needs at least three input channels. The parameters are handles, so the changes go to the
    // caller's live trees.
    auto inputs = inputsOf(channels);
    inputs.getChild(1).setProperty(ids::INPUT_CHANNEL::gain_dB, -3.5, nullptr);
    inputs.getChild(1).setProperty(ids::INPUT_CHANNEL::name, juce::String::fromUTF8("Bühne links"), nullptr);
    inputs.getChild(0).removeProperty(ids::INPUT_CHANNEL::mute, nullptr);
    auto band = inputs.getChild(2).getChildWithName(vt::types::EQ).getChild(0).getChild(0);
    band.setProperty(ids::EQ_BAND::q, 1.4, nullptr);
    auto added = makeInputChannel();
    added.setProperty(ids::INPUT_CHANNEL::name, "Added", nullptr);
    // From inputs 1, 2, 3 this makes 1, Added, 2, 3; the move then gives Added, 2, 3, 1, and the
    // removal at index 2 takes out input 3, leaving Added, 2, 1.
    inputs.addChild(added, 1, nullptr);
    inputs.moveChild(0, 3, nullptr);
    inputs.removeChild(2, nullptr);

    auto sources = vt::ImmersiveReader(immersive).getSources();
    sources.addSource().getValueTree().setProperty(ids::SOURCE::name, "New source", nullptr);
    auto sourceTrees = sourcesOf(immersive);
    sourceTrees.getChild(0).setProperty(ids::SOURCE::x, 0.5, nullptr);
    // The trees used here start with two sources, so index 2 exists only because of the source
    // added above. The move pushes the source at index 0 to index 1, where the next line removes
    // it, after its property change has been made.
    sourceTrees.moveChild(2, 0, nullptr);
    sourceTrees.removeChild(1, nullptr);
}

} // namespace

// Every kind of change made in the program reaches the Core as the program's synchroniser
// encoded it, tree id first, and is applied there; nothing comes back.
TEST(SyncClient, ProgramChangesReachTheCoreAndAreApplied)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program);
    ASSERT_TRUE(link.connect());
    // Connecting already brought one full copy for each of the two trees; the check at the end
    // measures against this number.
    const auto copiesReceived = link.treeSyncToProgram().size();
    EXPECT_EQ(copiesReceived, 2u);

    // What the program's synchronisers make, recorded beside the client.
    RecordingObserver expected;
    // Created after the connection is up, so they record only the changes made below. They follow
    // the same live trees as the client and therefore encode the same changes in the same order.
    ValueTreeSynchroniser channelsRecorder(expected, treeIds::channels, link.programTree(treeIds::channels));
    ValueTreeSynchroniser immersiveRecorder(expected, treeIds::immersive,
                                            link.programTree(treeIds::immersive));

    changeEveryWay(link.programTree(treeIds::channels), link.programTree(treeIds::immersive));
    ASSERT_TRUE(link.programToCoreDelivered());

    const auto sent = link.treeSyncFromProgram();
    // Must stop the test on a difference, since the loop reads both lists with one index.
    ASSERT_EQ(sent.size(), expected.messages.size());
    std::set<int> types;
    for (std::size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(hex(sent[i]), hex(expected.messages[i])) << "message " << i;
        // Byte 0 is the tree id and byte 1 the type of the change.
        types.insert(static_cast<const std::uint8_t*>(sent[i].getData())[1]);
    }
    // Type 2, the full copy, is missing because the program sends one only when asked.
    EXPECT_EQ(types, (std::set<int>{1, 3, 4, 5, 6}));
    EXPECT_EQ(link.core.getNumChangesApplied(), static_cast<int>(sent.size()));
    EXPECT_EQ(link.core.getNumChangesRefused(), 0);
    EXPECT_TRUE(sameContent(link.programTree(treeIds::channels), link.coreTree(treeIds::channels)));
    EXPECT_TRUE(sameContent(link.programTree(treeIds::immersive), link.coreTree(treeIds::immersive)));

    ASSERT_TRUE(link.coreToProgramDelivered());
    // An unchanged count shows that the Core did not echo what it applied.
    EXPECT_EQ(link.treeSyncToProgram().size(), copiesReceived);
}

// Every kind of change the Core makes reaches the program and is applied there without being
// sent back.
TEST(SyncClient, CoreChangesReachTheProgramAndAreNotSentBack)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program);
    ASSERT_TRUE(link.connect());

    changeEveryWay(link.coreTree(treeIds::channels), link.coreTree(treeIds::immersive));
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_TRUE(sameContent(link.coreTree(treeIds::channels), link.programTree(treeIds::channels)));
    EXPECT_TRUE(sameContent(link.coreTree(treeIds::immersive), link.programTree(treeIds::immersive)));

    // A full copy from the Core, too.
    auto coreChannels = link.coreTree(treeIds::channels);
    coreChannels.setProperty("sentWhole", true, nullptr);
    link.core.sendFullCopy(link.coreClient(), treeIds::channels);
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_TRUE(link.programTree(treeIds::channels).getProperty("sentWhole"));

    std::set<int> types;
    for (const auto& message : link.treeSyncToProgram())
        types.insert(static_cast<const std::uint8_t*>(message.getData())[1]);
    // Together with the full copies, every type from 1 to 6 has now gone in this direction.
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 6}));

    ASSERT_TRUE(link.programToCoreDelivered());
    // Applying a received change also notifies the tree's listeners, the client among them. It
    // must tell such changes from the program's own, or each would travel back to the Core.
    EXPECT_TRUE(link.treeSyncFromProgram().empty());
    EXPECT_EQ(link.link.connection.getState(), v2::CoreConnection::ConnectionState::connected);
}

// After the handshake the Core sends a full copy of each of its trees; each is laid onto the
// program's live tree, which stays the same tree with its listeners.
TEST(SyncClient, TheCoresFullCopiesAreLaidOntoTheLiveTrees)
{
    // The program's trees as a remote show registers them: a new show's and the Core's own.
    ProgramShow show;
    coresim::SimulatedTrees program{
        {treeIds::coreShowManagerInfo, vt::createTree(vt::CoreShowManagerInfoType{})},
        {treeIds::channels, show.getChannelsReader().getValueTree()},
        {treeIds::immersive, show.getImmersiveReader().getValueTree()},
        {treeIds::venue, show.getVenueReader().getValueTree()},
        {treeIds::mainConfig, vt::createDefaultMainConfigTree()},
        {treeIds::show, show.getShowReader().getValueTree()},
        {treeIds::osc, show.getOscReader().getValueTree()},
        {treeIds::audioHardware, vt::createTree(vt::AudioHardwareType{})},
        {treeIds::audioTest, vt::createTree(vt::AudioTestType{})},
        {treeIds::snapshotsList, show.getSnapshotsListReader().getValueTree()},
        {treeIds::debug, show.getDebugTree()},
    };
    auto core = coresim::createSimulatedCoreTrees();
    // Gives the Core three immersive sources, the number the show's reader must report after the
    // full copies.
    for (auto& [id, tree] : core)
        if (id == treeIds::immersive)
            tree = makeImmersiveTree(3);
    SyncLink link(core, program);

    const auto liveInfo = link.programTree(treeIds::coreShowManagerInfo);
    // The readers are built before connecting and not renewed afterwards. They see the Core's
    // values only if the copy is written into the tree they already hold.
    vt::CoreShowManagerInfoReader info(liveInfo);
    vt::MainConfigReader mainConfig(link.programTree(treeIds::mainConfig));
    EXPECT_FALSE(info.getIsShowLoaded());
    EXPECT_EQ(show.getShowReader().getName(), "");

    ASSERT_TRUE(link.connect());
    // One full copy for each registered tree, and nothing else.
    EXPECT_EQ(link.treeSyncToProgram().size(), program.size());
    EXPECT_TRUE(info.getIsShowLoaded());
    EXPECT_EQ(mainConfig.getInstanceName(), coresim::simulatedInstanceName);
    EXPECT_EQ(show.getShowReader().getName(), coresim::simulatedShowName);
    EXPECT_EQ(show.getImmersiveReader().getSources().size(), 3);
    // Comparing two ValueTrees asks whether they refer to the same data, not whether their
    // contents match, so this fails if the live tree was replaced by an equal one.
    EXPECT_EQ(link.programTree(treeIds::coreShowManagerInfo), liveInfo);
    for (const auto& [id, tree] : program)
    {
        // Laying a tree on stamps the current tree version on what has none (the DEBUG tree).
        auto expected = link.coreTree(id).createCopy();
        if (!expected.hasProperty(ids::_special::treeVersion))
            expected.setProperty(ids::_special::treeVersion, static_cast<int>(vt::currentTreeVersion),
                                 nullptr);
        EXPECT_TRUE(sameContent(expected, tree)) << "tree " << int(id);
    }

    ASSERT_TRUE(link.programToCoreDelivered());
    // Eleven trees were rewritten by the copies, yet none of that may be sent to the Core as a
    // change of the program's.
    EXPECT_TRUE(link.treeSyncFromProgram().empty());
}

// Several trees, changed at random on both sides in turn over one connection, stay equal.
TEST(SyncClient, SeveralTreesStayInStepBothWays)
{
    auto core = coresim::SimulatedTrees{
        {treeIds::channels, makeChannelsTree(4)},
        {treeIds::immersive, makeImmersiveTree(3)},
        {treeIds::osc, vt::createDefaultOscTree()},
        {treeIds::snapshotsList, vt::createDefaultSnapshotsListTree()},
    };
    coresim::SimulatedTrees program;
    for (const auto& [id, tree] : core)
        program.emplace_back(id, tree.createCopy());
    SyncLink link(core, program);
    ASSERT_TRUE(link.connect());

    // The fixed seed repeats the same choices on every run with the same standard library, so a
    // failing round can be run again.
    std::mt19937 random(424242);
    const auto pick = [&random](int count)
    { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const std::vector<juce::Identifier> names{"name", "gain_dB", "freq", "flag", "note"};

    // Every node of a tree, for choosing where to change.
    const auto nodesOf = [](juce::ValueTree root)
    {
        // Grows while it is walked, breadth first, which is why the loops use indices: push_back
        // would invalidate iterators. The entries are handles, so changing one changes the tree
        // itself.
        std::vector<juce::ValueTree> nodes{root};
        for (std::size_t i = 0; i < nodes.size(); ++i)
            for (int c = 0; c < nodes[i].getNumChildren(); ++c)
                nodes.push_back(nodes[i].getChild(c));
        return nodes;
    };
    // Children are added, moved and removed only in these two kinds of collection; properties may
    // change on any node.
    const auto collectionsOf = [&](juce::ValueTree root)
    {
        std::vector<juce::ValueTree> result;
        for (auto& node : nodesOf(root))
            if (node.hasType(vt::types::_special::INDEXED_COLLECTION) ||
                node.hasType(vt::types::_special::UUID_COLLECTION))
                result.push_back(node);
        return result;
    };

    const auto changeAtRandom = [&](juce::ValueTree root)
    {
        // 0 to 4 change a property, 5 and 6 add an item, 7 and 8 move one and 9 removes one. With
        // a single item a move turns into a removal, and in an empty collection 7 to 9 do nothing.
        const int action = pick(10);
        if (action < 5)
        {
            auto nodes = nodesOf(root);
            auto node = nodes[static_cast<std::size_t>(pick(static_cast<int>(nodes.size())))];
            const auto& name = names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))];
            switch (pick(4))
            {
            case 0:
                node.setProperty(name, pick(1000), nullptr);
                break;
            case 1:
                // Eighths are exact in binary, 5 / 8.0 being 0.625 for example, so no rounding
                // enters the comparison.
                node.setProperty(name, pick(1000) / 8.0, nullptr);
                break;
            case 2:
                node.setProperty(name, "text " + juce::String(pick(1000)), nullptr);
                break;
            default:
                // If the node lacks the property nothing changes and no message is made.
                node.removeProperty(name, nullptr);
                break;
            }
            return;
        }
        auto collections = collectionsOf(root);
        // pick(0) would ask for a number between 0 and -1, which the distribution does not allow.
        if (collections.empty())
            return;
        auto collection = collections[static_cast<std::size_t>(pick(static_cast<int>(collections.size())))];
        const int count = collection.getNumChildren();
        if (action < 7)
        {
            // A copy of an item already there keeps the collections its readers require.
            auto item = count > 0 ? collection.getChild(0).createCopy() : vt::createVersionedTree("ITEM");
            // The copied item brings along the uuid of its original; a fresh one keeps the items
            // of the collection distinct.
            if (collection.hasType(vt::types::_special::UUID_COLLECTION))
                item.setProperty(ids::_special::uuid, juce::Uuid().toString(), nullptr);
            item.setProperty("name", "item " + juce::String(pick(1000)), nullptr);
            // One more than the count, so the item can also go behind the last: with 3 items the
            // index runs from 0 to 3.
            collection.addChild(item, pick(count + 1), nullptr);
        }
        else if (action < 9 && count > 1)
            collection.moveChild(pick(count), pick(count), nullptr);
        else if (count > 0)
            collection.removeChild(pick(count), nullptr);
    };

    // 40 rounds of 25 attempts make 1000, with the program changing in even rounds and the Core in
    // odd ones.
    for (int round = 0; round < 40; ++round)
    {
        const bool programSide = round % 2 == 0;
        for (int i = 0; i < 25; ++i)
        {
            const auto id = core[static_cast<std::size_t>(pick(static_cast<int>(core.size())))].first;
            changeAtRandom(programSide ? link.programTree(id) : link.coreTree(id));
        }
        // One side's changes must have arrived before the other side begins. Messages name nodes
        // by path and index, so changes crossing on the way could hit another node than the one
        // meant.
        ASSERT_TRUE(programSide ? link.programToCoreDelivered() : link.coreToProgramDelivered());
        // All the trees are compared, not just those drawn, so a change applied to the wrong tree
        // is found in the round that caused it.
        for (const auto& [id, tree] : core)
            ASSERT_TRUE(sameContent(link.coreTree(id), link.programTree(id)))
                << "round " << round << ", tree " << int(id);
    }
    EXPECT_EQ(link.core.getNumChangesRefused(), 0);
}

TEST(SyncClient, MessagesForNoRegisteredTreeOrWithoutAChangeDoNothing)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program);
    ASSERT_TRUE(link.connect());
    // A real copy, since a second handle would follow any change and always compare equal.
    const auto before = link.programTree(treeIds::channels).createCopy();
    LogSince log;

    auto& core = link.coreClient();
    // Three messages with less and less in them: a property change for an id under which nothing
    // is registered, a tree id with no change behind it, and an empty message.
    core.sendMessage(treeSyncGroup, Bytes().byte(7).byte(1).text("").text("name").value(1).block());
    core.sendMessage(treeSyncGroup, Bytes().byte(treeIds::channels).block());
    core.sendMessage(treeSyncGroup, juce::MemoryBlock());
    ASSERT_TRUE(link.coreToProgramDelivered());

    EXPECT_TRUE(sameContent(before, link.programTree(treeIds::channels)));
    // They are passed over silently, unlike malformed changes to a registered tree, which are
    // refused with a log line.
    EXPECT_FALSE(log.contains("ValueTreeSynchronisation"));
    ASSERT_TRUE(link.programToCoreDelivered());
    EXPECT_TRUE(link.treeSyncFromProgram().empty());
}

TEST(SyncClient, ATreeAddedUnderAnIdInUseReplacesTheOldOne)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program, false);
    ASSERT_TRUE(link.connect());

    // Keeps a handle to the first tree, so the test can still change and read it after the client
    // has let go of it.
    auto oldTree = link.programTree(treeIds::channels);
    auto newTree = makeChannelsTree(3);
    link.client.addTree(treeIds::channels, newTree);

    inputsOf(oldTree).getChild(0).setProperty(ids::INPUT_CHANNEL::name, "Old", nullptr);
    ASSERT_TRUE(link.programToCoreDelivered());
    // The client no longer follows the replaced tree, so its change stays local.
    EXPECT_TRUE(link.treeSyncFromProgram().empty());

    inputsOf(link.coreTree(treeIds::channels))
        .getChild(1)
        .setProperty(ids::INPUT_CHANNEL::name, "From core", nullptr);
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_EQ(inputsOf(newTree).getChild(1).getProperty(ids::INPUT_CHANNEL::name), juce::var("From core"));
    // The Core's change went to the new tree only; the old one keeps the name it was built with.
    EXPECT_EQ(inputsOf(oldTree).getChild(1).getProperty(ids::INPUT_CHANNEL::name), juce::var("Input 2"));

    link.client.removeTree(treeIds::channels);
    // The id is no longer in use at the second call, which must do nothing.
    link.client.removeTree(treeIds::channels);
    inputsOf(newTree).getChild(0).setProperty(ids::INPUT_CHANNEL::name, "Gone", nullptr);
    ASSERT_TRUE(link.programToCoreDelivered());
    EXPECT_TRUE(link.treeSyncFromProgram().empty());
}

TEST(SyncClient, ChangesMadeWithoutAnOpenLinkAreNotSentLater)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program, false);
    // Made before connecting: there is no link to send on, and the change must not be queued for
    // later.
    inputsOf(link.programTree(treeIds::channels))
        .getChild(0)
        .setProperty(ids::INPUT_CHANNEL::name, "Early", nullptr);
    ASSERT_TRUE(link.connect());
    ASSERT_TRUE(link.programToCoreDelivered());
    EXPECT_TRUE(link.treeSyncFromProgram().empty());
    // The trees now differ, and connecting alone does not repair that; it takes a full copy.
    EXPECT_EQ(inputsOf(link.coreTree(treeIds::channels)).getChild(0).getProperty(ids::INPUT_CHANNEL::name),
              juce::var("Input 1"));
}

// Either side may ask the other for a full copy of a tree.
TEST(SyncClient, FullCopiesAreAnsweredBothWays)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program, false);
    ASSERT_TRUE(link.connect());

    inputsOf(link.coreTree(treeIds::channels))
        .getChild(0)
        .setProperty(ids::INPUT_CHANNEL::name, "Core", nullptr);
    link.link.connection.disconnect(); // the change above is lost
    // The simulator must have seen the close before the next connect, or the old client would
    // still be counted beside the new one.
    ASSERT_TRUE(pumpUntil([&] { return link.link.simulator.getNumOpenClients() == 0; }));
    ASSERT_TRUE(link.connect());
    // Shows that the change really was lost, so the equality further down can only come from the
    // full copy.
    EXPECT_FALSE(sameContent(link.coreTree(treeIds::channels), link.programTree(treeIds::channels)));

    link.client.requestFullSync(treeIds::channels);
    ASSERT_TRUE(link.programToCoreDelivered());
    // A request for a full copy is two bytes: the tree id and the type 7.
    EXPECT_EQ(hex(link.treeSyncFromProgram().back()), hex(Bytes().raw({treeIds::channels, 7}).block()));
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_TRUE(sameContent(link.coreTree(treeIds::channels), link.programTree(treeIds::channels)));

    // The Core asks for the program's copy: the program answers with it.
    link.link.connection.disconnect();
    ASSERT_TRUE(pumpUntil([&] { return link.link.simulator.getNumOpenClients() == 0; }));
    // Added while the link is down, so the program has three sources and the Core still has two.
    vt::ImmersiveReader(link.programTree(treeIds::immersive)).getSources().addSource();
    ASSERT_TRUE(link.connect());
    link.core.requestFullCopy(link.coreClient(), treeIds::immersive);
    // Two deliveries are needed: the Core's request has to reach the program before the program's
    // copy can travel back.
    ASSERT_TRUE(link.coreToProgramDelivered());
    ASSERT_TRUE(link.programToCoreDelivered());
    EXPECT_EQ(link.core.getLastAppliedChange(), ChangeType::fullSync);
    EXPECT_EQ(sourcesOf(link.coreTree(treeIds::immersive)).getNumChildren(), 3);
    EXPECT_TRUE(sameContent(link.programTree(treeIds::immersive), link.coreTree(treeIds::immersive)));
}

// A Core keeps all its clients in step: what one sends reaches the others, not itself.
TEST(SyncClient, TheCorePassesChangesOnToItsOtherClients)
{
    TwoTrees trees;
    SyncLink first(trees.core, trees.program, false);
    ASSERT_TRUE(first.connect());

    // Declared before the client that uses it, so it is destroyed after it.
    v2::CoreConnection::ClientToCoreConnection secondConnection;
    MultiValueTreeSynchronisationClient secondClient(secondConnection);
    auto secondChannels = makeChannelsTree(3);
    secondClient.addTree(treeIds::channels, secondChannels);
    ASSERT_TRUE(secondConnection.connect("127.0.0.1", first.link.simulator.getPort(), 5000));
    // Without the second client's completed handshake the Core might pass the change on before
    // there is anyone to receive it.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return first.link.simulator.getNumClients() == 2 &&
                   first.link.simulator.getClient(1).isHandshakeCompleted();
        }));

    inputsOf(first.programTree(treeIds::channels))
        .getChild(2)
        .setProperty(ids::INPUT_CHANNEL::name, "Shared", nullptr);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            return inputsOf(secondChannels).getChild(2).getProperty(ids::INPUT_CHANNEL::name) ==
                   juce::var("Shared");
        }));
    ASSERT_TRUE(first.coreToProgramDelivered());
    // Neither a copy at connecting nor the first client's own change came back to it.
    EXPECT_EQ(first.treeSyncToProgram().size(), 0u);
    // The second client applied the passed-on change without sending it to the Core again, which
    // would otherwise keep it circulating.
    EXPECT_TRUE(first.link.simulator.getClient(1).getMessages(treeSyncGroup).empty());
}

// Broken tree data from the Core is refused where it enters; the link stays up and later
// changes still arrive.
TEST(SyncClient, BrokenTreeDataFromTheCoreIsRefusedAndTheLinkGoesOn)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program, false);
    ASSERT_TRUE(link.connect());
    const auto before = link.programTree(treeIds::channels).createCopy();
    LogSince log;

    auto& core = link.coreClient();
    // A full copy whose root claims no properties and 0x7FFFFFFF = 2147483647 children, with no
    // bytes behind it. The count cannot be true, so the change is refused before the live tree is
    // touched.
    core.sendMessage(treeSyncGroup, Bytes()
                                        .byte(treeIds::channels)
                                        .byte(2)
                                        .text("CHANNELS")
                                        .compressed(0)
                                        .compressed(0x7FFFFFFF)
                                        .block());
    // A well-formed property change, with its node given by path, that is refused for its value
    // alone: NaN is not a finite number.
    core.sendMessage(treeSyncGroup, Bytes()
                                        .byte(treeIds::channels)
                                        .byte(1)
                                        .text("INDEXED_COLLECTION#INPUT_CHANNELS:0")
                                        .text("gain_dB")
                                        .value(std::numeric_limits<double>::quiet_NaN())
                                        .block());
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_TRUE(sameContent(before, link.programTree(treeIds::channels)));
    EXPECT_TRUE(log.contains(
        "ValueTreeSynchronisation: Refused a malformed change of type 2: a tree of 2147483647 children"));
    EXPECT_TRUE(log.contains("that is not a finite number"));

    // An ordinary change after the two refused ones shows that the receiving side still works.
    inputsOf(link.coreTree(treeIds::channels))
        .getChild(0)
        .setProperty(ids::INPUT_CHANNEL::name, "Later", nullptr);
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_EQ(inputsOf(link.programTree(treeIds::channels)).getChild(0).getProperty(ids::INPUT_CHANNEL::name),
              juce::var("Later"));
    EXPECT_EQ(link.link.listener.losses(), 0);
}

// Whoever follows a tree may end the synchronisation while a received change is applied.
TEST(SyncClient, ATreeFollowerMayDestroyTheClientDuringAChange)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program, false);
    ASSERT_TRUE(link.connect());

    // A second client on the same connection with a tree of its own; the link's client goes on
    // receiving beside it.
    auto client = std::make_unique<MultiValueTreeSynchronisationClient>(link.link.connection);
    auto tree = makeChannelsTree(3);
    client->addTree(treeIds::channels, tree);
    struct Destroyer : juce::ValueTree::Listener
    {
        // Points to the test's unique_ptr rather than to the client, so that the callback can
        // destroy the client and leave the pointer null.
        std::unique_ptr<MultiValueTreeSynchronisationClient>* client = nullptr;
        // Runs while the client is applying the change, so the client goes while its own call is
        // still on the stack; after this returns, that call may not touch its members.
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { client->reset(); }
    } destroyer;
    destroyer.client = &client;
    tree.addListener(&destroyer);

    inputsOf(link.coreTree(treeIds::channels))
        .getChild(0)
        .setProperty(ids::INPUT_CHANNEL::name, "Bye", nullptr);
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_EQ(client, nullptr);
    // The destroyer is declared after the tree and so is destroyed first; without this line the
    // tree would keep a pointer to a listener that is gone.
    tree.removeListener(&destroyer);
}

// The simulator's switch for the same fault, as the standalone program offers it.
TEST(SyncClient, TheSimulatorsCraftedTreeCountIsRefused)
{
    TwoTrees trees;
    SyncLink link(trees.core, trees.program, false);
    // Set before connecting, because it takes effect when the handshake completes.
    link.link.simulator.setFaultAfterHandshake(coresim::FaultAfterHandshake::craftedTreeCount);
    const auto before = link.programTree(treeIds::channels).createCopy();
    LogSince log;

    ASSERT_TRUE(link.connect());
    // The log line is the sign that the crafted message has arrived; until then an unchanged tree
    // would prove nothing.
    ASSERT_TRUE(pumpUntil([&] { return log.contains("Refused a malformed change of type 2"); }));
    ASSERT_TRUE(link.coreToProgramDelivered());
    EXPECT_TRUE(sameContent(before, link.programTree(treeIds::channels)));
    EXPECT_TRUE(log.contains("a tree of 2147483647 children in 0 bytes"));
    EXPECT_EQ(link.link.connection.getState(), v2::CoreConnection::ConnectionState::connected);
    EXPECT_EQ(link.link.listener.losses(), 0);
}

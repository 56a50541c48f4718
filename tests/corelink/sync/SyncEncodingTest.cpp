/*
 * Drives real edits of a tree through a ValueTreeSynchroniser and compares the messages its
 * observer records, byte for byte, with messages put together by hand. The tests build a tree,
 * attach a recording observer, edit the tree and then look at the recorded list, so the order of
 * the edits fixes the order of the expected messages. The later tests cover edits that must leave
 * the list empty: nothing really changed, sending is switched off, or the changed place has no
 * path.
 */
#include "SyncTestSupport.h"

#include "corelink/sync/ValueTreeSynchronisation.h"
#include "corelink/sync/ValueTreeSynchroniser.h"
#include "model/vt/Framework.h"

#include <gtest/gtest.h>

namespace
{

using namespace selvane;
using namespace selvane::test;

constexpr std::uint8_t treeId = 1;
// The path names a position, not a particular input. The first test uses it for the original third
// input and, after the move, for whichever input then stands at index 2.
const juce::String thirdInput{"INDEXED_COLLECTION#INPUT_CHANNELS:2"};

} // namespace

TEST(SyncEncoding, EachChangeIsOneMessageInItsForm)
{
    auto channels = makeChannelsTree(3);
    RecordingObserver observer;
    ValueTreeSynchroniser synchroniser(observer, treeId, channels);
    auto inputs = inputsOf(channels);
    auto third = inputs.getChild(2);

    // Written out by hand: id, type, path, name, then the value: its length 9 (compressed: 1, 9),
    // the number marker 4 and the little-endian double -6.5.
    third.setProperty(ids::INPUT_CHANNEL::gain_dB, -6.5, nullptr);
    // A bool value is its length 1 and the marker 2 (true).
    third.setProperty(ids::INPUT_CHANNEL::mute, true, nullptr);
    third.removeProperty(ids::INPUT_CHANNEL::mute, nullptr);
    auto added = vt::createVersionedTree(vt::types::INPUT_CHANNEL);
    added.setProperty(ids::INPUT_CHANNEL::name, "Added", nullptr);
    // The collection holds indices 0 to 2 here, so the new item lands at 3, which its message
    // carries compressed as 1, 3.
    inputs.appendChild(added, nullptr);
    inputs.moveChild(3, 0, nullptr);
    // After the move the order is Added, Input 1, Input 2, Input 3, so this removes Input 2 and
    // not the input held in third.
    inputs.removeChild(2, nullptr);
    synchroniser.sendFullSync();

    // The trees are serialised here, after the edits. The last entry matches only while no edit
    // comes between sendFullSync and this list. A compressed 0 is a single 0 byte, so the move
    // from 3 to 0 reads 1, 3, 0.
    const std::vector<juce::MemoryBlock> expected{
        Bytes()
            .raw({treeId, 1})
            .text(thirdInput)
            .text("gain_dB")
            .raw({1, 9, 4, 0, 0, 0, 0, 0, 0, 0x1A, 0xC0})
            .block(),
        Bytes().raw({treeId, 1}).text(thirdInput).text("mute").raw({1, 1, 2}).block(),
        Bytes().raw({treeId, 6}).text(thirdInput).text("mute").block(),
        Bytes().raw({treeId, 3}).text("INDEXED_COLLECTION#INPUT_CHANNELS").raw({1, 3}).tree(added).block(),
        Bytes().raw({treeId, 5}).text("INDEXED_COLLECTION#INPUT_CHANNELS").raw({1, 3, 0}).block(),
        Bytes().raw({treeId, 4}).text(thirdInput).block(),
        Bytes().raw({treeId, 2}).tree(channels).block(),
    };
    ASSERT_EQ(observer.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(hex(observer.messages[i]), hex(expected[i])) << "message " << i;
}

TEST(SyncEncoding, ItemsOfUuidCollectionsAreNamedByTheirUuid)
{
    auto immersive = makeImmersiveTree(2);
    RecordingObserver observer;
    ValueTreeSynchroniser synchroniser(observer, 3, immersive);
    auto sources = sourcesOf(immersive);
    auto second = sources.getChild(1);
    // The key is the uuid, so one path serves for both messages whatever position the source has.
    const auto path = "UUID_COLLECTION#SOURCES:" + second.getProperty(ids::_special::uuid).toString();

    second.setProperty(ids::SOURCE::name, "Voice", nullptr);
    sources.removeChild(second, nullptr);

    ASSERT_EQ(observer.messages.size(), 2u);
    EXPECT_EQ(hex(observer.messages[0]),
              hex(Bytes().raw({3, 1}).text(path).text("name").value("Voice").block()));
    EXPECT_EQ(hex(observer.messages[1]), hex(Bytes().raw({3, 4}).text(path).block()));
}

TEST(SyncEncoding, ChangesThatChangeNothingSendNothing)
{
    auto channels = makeChannelsTree(2);
    RecordingObserver observer;
    ValueTreeSynchroniser synchroniser(observer, treeId, channels);
    auto first = inputsOf(channels).getChild(0);

    // ValueTree calls its listeners neither for an equal value nor for removing a property that
    // isn't there.
    first.setProperty(ids::INPUT_CHANNEL::name, first.getProperty(ids::INPUT_CHANNEL::name), nullptr);
    first.removeProperty("noSuchProperty", nullptr);
    EXPECT_TRUE(observer.messages.empty());

    // The edits below do change the tree; only the flag keeps them from being sent, the explicit
    // full copy included.
    ValueTreeSynchronisation::sendingEnabled = false;
    first.setProperty(ids::INPUT_CHANNEL::name, "Kick", nullptr);
    first.removeProperty(ids::INPUT_CHANNEL::name, nullptr);
    inputsOf(channels).appendChild(vt::createVersionedTree(vt::types::INPUT_CHANNEL), nullptr);
    inputsOf(channels).moveChild(0, 1, nullptr);
    inputsOf(channels).removeChild(0, nullptr);
    synchroniser.sendFullSync();
    // The flag outlives this test, so it is set back before the check; left off, it would silence
    // later tests.
    ValueTreeSynchronisation::sendingEnabled = true;
    EXPECT_TRUE(observer.messages.empty());
}

// A synchronised root that is itself a collection gives its changes no path: they are dropped
// instead of being sent as changes of the peer's root.
TEST(SyncEncoding, ChangesWithoutAPathAreNotSent)
{
    // The temporary CHANNELS root is gone after this statement, which leaves the collection
    // without a parent.
    auto inputs = inputsOf(makeChannelsTree(2));
    RecordingObserver observer;
    ValueTreeSynchroniser synchroniser(observer, treeId, inputs);
    LogSince log;

    inputs.setProperty("extra", 1, nullptr);
    inputs.getChild(0).setProperty(ids::INPUT_CHANNEL::name, "Kick", nullptr);
    inputs.removeChild(1, nullptr);

    EXPECT_TRUE(observer.messages.empty());
    // One line for each edit: on the collection itself, on an item, and the removal.
    EXPECT_EQ(log.count("Couldn't determine path to ValueTree - reached invalid parent"), 3);
}

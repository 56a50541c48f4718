/*
 * Checks how encoded change messages are applied to a juce::ValueTree. The messages come either
 * from a ValueTreeSynchroniser, caught by a RecordingObserver and stripped of their leading tree
 * id, or are put together by hand with Bytes, without an id. Both kinds go through apply, whose
 * optional result names the type of change that was taken or is empty when the message was ignored
 * or refused. Tests of accepted changes compare the trees or the nodes involved, while tests of
 * refused ones compare the tree with a copy taken beforehand. LogSince shows whether a refusal was
 * quiet or explained in the log.
 */
#include "SyncTestSupport.h"

#include "corelink/sync/ValueTreeSynchronisation.h"
#include "corelink/sync/ValueTreeSynchroniser.h"
#include "model/vt/Framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{

using namespace selvane;
using namespace selvane::test;
using ValueTreeSynchronisation::ChangeType;

// The tree is taken by value, but a juce::ValueTree is a handle to a shared node, so the change
// reaches the caller's tree. The flag handed over is the global one that the full copy test reads
// from inside a listener.
std::optional<ChangeType> apply(const juce::MemoryBlock& change, juce::ValueTree root)
{
    return ValueTreeSynchronisation::applyEncodedChange(change, root,
                                                        ValueTreeSynchronisation::sendingEnabled, nullptr);
}

/** The message without its tree id, as the synchroniser of that tree receives it. */
juce::MemoryBlock withoutId(const juce::MemoryBlock& message)
{
    // The id takes exactly one byte. The message must hold at least that byte, since the size is
    // unsigned and 0 - 1 would wrap round to a huge length.
    return juce::MemoryBlock(static_cast<const char*>(message.getData()) + 1, message.getSize() - 1);
}

/** Counts every notification a tree gives. */
class ChangeCounter : public juce::ValueTree::Listener
{
public:
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    void valueTreeChildAdded(juce::ValueTree&, juce::ValueTree&) override { ++changes; }
    void valueTreeChildRemoved(juce::ValueTree&, juce::ValueTree&, int) override { ++changes; }
    void valueTreeChildOrderChanged(juce::ValueTree&, int, int) override { ++changes; }
    // One total for all four callbacks: it tells that the tree gave notice, not of what.
    int changes = 0;
};

// A path into an indexed collection ends in a colon and the zero-based position of the item.
const juce::String firstInput{"INDEXED_COLLECTION#INPUT_CHANNELS:0"};

} // namespace

// What one copy's synchroniser encodes, applied to another copy, makes the two equal again.
TEST(SyncDecoding, EveryChangeTypeAppliedToACopyMakesItEqual)
{
    auto original = makeChannelsTree(3);
    // The copies are deep and made before any change, so from here on only applied messages can
    // keep them equal to their originals.
    auto copy = original.createCopy();
    auto immersive = makeImmersiveTree(3);
    auto immersiveCopy = immersive.createCopy();
    RecordingObserver observer;
    // The ids 1 and 3 come back as the first byte of each message, and step uses that byte to pick
    // the copy to change.
    ValueTreeSynchroniser channelsSync(observer, 1, original);
    ValueTreeSynchroniser immersiveSync(observer, 3, immersive);

    // Makes one change and expects exactly one message from it, then applies that message to the
    // matching copy. Both pairs of trees are compared each time, so a change that lands in the
    // wrong tree is noticed too.
    const auto step = [&](const std::function<void()>& change, ChangeType expected)
    {
        observer.messages.clear();
        change();
        // A failed ASSERT returns from this lambda only, which is why it returns void; the test
        // then goes on with the next step.
        ASSERT_EQ(observer.messages.size(), 1u);
        const auto message = observer.messages.front();
        auto& target = static_cast<const std::uint8_t*>(message.getData())[0] == 1 ? copy : immersiveCopy;
        EXPECT_EQ(apply(withoutId(message), target), expected);
        EXPECT_TRUE(sameContent(original, copy));
        EXPECT_TRUE(sameContent(immersive, immersiveCopy));
    };

    auto inputs = inputsOf(original);
    auto band = inputs.getChild(1).getChildWithName(vt::types::EQ).getChild(0).getChild(1);
    step([&] { band.setProperty(ids::EQ_BAND::q, 0.7, nullptr); }, ChangeType::propertyChanged);
    // The explicit length 3 leaves the terminating zero out of the binary value.
    step([&] { band.setProperty("bytes", juce::var(juce::MemoryBlock("abc", 3)), nullptr); },
         ChangeType::propertyChanged);
    step(
        [&] {
            // An int, a string and a double in one array, so that a nested value with mixed
            // element types is encoded and decoded.
            band.setProperty("list", juce::Array<juce::var>{1, "two", 3.0}, nullptr);
        },
        ChangeType::propertyChanged);
    step([&] { band.removeProperty(ids::EQ_BAND::freq, nullptr); }, ChangeType::propertyRemoved);
    // The next steps build on each other. With inputs A, B, C and the new channel N, adding at 1
    // gives A, N, B, C; moving 0 to 3 gives N, B, C, A; removing 2 takes C and leaves N, B, A. The
    // band removed after that therefore belongs to N, the channel that was itself sent across.
    step([&] { inputs.addChild(makeChannelsTree(1).getChild(0).getChild(0).createCopy(), 1, nullptr); },
         ChangeType::childAdded);
    step([&] { inputs.moveChild(0, 3, nullptr); }, ChangeType::childMoved);
    step([&] { inputs.removeChild(2, nullptr); }, ChangeType::childRemoved);
    step([&] { inputs.getChild(0).getChildWithName(vt::types::EQ).getChild(0).removeChild(0, nullptr); },
         ChangeType::childRemoved);
    step([&] { original.setProperty("root", "level", nullptr); }, ChangeType::propertyChanged);

    auto sources = sourcesOf(immersive);
    // Starting from sources S0, S1, S2, this changes S2, the move brings it to the front as S2,
    // S0, S1, and removing position 1 takes S0.
    step([&] { sources.getChild(2).setProperty(ids::SOURCE::x, 0.25, nullptr); },
         ChangeType::propertyChanged);
    step([&] { sources.moveChild(2, 0, nullptr); }, ChangeType::childMoved);
    step([&] { sources.removeChild(1, nullptr); }, ChangeType::childRemoved);

    // A full copy lays the whole tree onto the copy.
    observer.messages.clear();
    immersiveSync.sendFullSync();
    // Starts with one source while immersive has two left, so the trees can only match if the full
    // copy really changes this one.
    auto stale = makeImmersiveTree(1);
    ASSERT_EQ(apply(withoutId(observer.messages.at(0)), stale), ChangeType::fullSync);
    EXPECT_TRUE(sameContent(immersive, stale));
}

// An index beyond the children means "append" for an added child, but a move needs both of its
// positions to exist. Neither case is logged.
TEST(SyncDecoding, IndicesOutsideTheChildrenAppendOrChangeNothing)
{
    auto channels = makeChannelsTree(3);
    auto inputs = inputsOf(channels);
    auto added = makeInputChannel();
    added.setProperty(ids::INPUT_CHANNEL::name, "Appended", nullptr);
    LogSince log;

    // An added child is encoded as type 3, the path of its parent, the index and the tree. Index
    // 99 among three children puts the new one at position 3.
    EXPECT_EQ(
        apply(Bytes().byte(3).text("INDEXED_COLLECTION#INPUT_CHANNELS").compressed(99).tree(added).block(),
              channels),
        ChangeType::childAdded);
    ASSERT_EQ(inputs.getNumChildren(), 4);
    EXPECT_EQ(inputs.getChild(3).getProperty(ids::INPUT_CHANNEL::name), juce::var("Appended"));

    const auto before = channels.createCopy();
    // There are four children after the append, so 0 to 3 are valid. Each pair has one bad
    // position, either just past the end or just below zero, so both from and to are tested at
    // both limits.
    for (const auto& [from, to] : std::vector<std::pair<int, int>>{{4, 0}, {0, 4}, {-1, 0}, {0, -1}})
        EXPECT_FALSE(apply(Bytes()
                               .byte(5)
                               .text("INDEXED_COLLECTION#INPUT_CHANNELS")
                               .compressed(from)
                               .compressed(to)
                               .block(),
                           channels)
                         .has_value());
    EXPECT_TRUE(sameContent(before, channels));
    EXPECT_EQ(log.text(), "");
}

// Unlike a malformed message of a known type, which is logged, these leave no trace in the log.
TEST(SyncDecoding, UnknownAndEmptyChangesAreIgnoredQuietly)
{
    auto channels = makeChannelsTree(1);
    const auto before = channels.createCopy();
    LogSince log;
    // An empty block does not even hold a type byte.
    EXPECT_FALSE(apply({}, channels).has_value());
    // The types used in these tests run from 1 to 6, so 0 and 7 lie right beside them and 255 is
    // the highest a byte can hold.
    for (int type : {0, 7, 8, 255})
        EXPECT_FALSE(apply(Bytes().byte(type).text("").text("name").value(1).block(), channels).has_value());
    EXPECT_TRUE(sameContent(before, channels));
    EXPECT_EQ(log.text(), "");
}

// A child outside any collection is named by its type: of two such children the peer always
// reaches the first.
TEST(SyncDecoding, ChildrenOutsideCollectionsAreReachedByType)
{
    auto root = vt::createVersionedTree(vt::types::CHANNELS);
    root.appendChild(juce::ValueTree(vt::types::EQ), nullptr);
    root.appendChild(juce::ValueTree(vt::types::EQ), nullptr);
    auto copy = root.createCopy();
    RecordingObserver observer;
    ValueTreeSynchroniser synchroniser(observer, 1, root);

    // Both changes are made to the second EQ, and both messages are recorded before either is
    // applied.
    root.getChild(1).setProperty(ids::EQ::gain_dB, 3.0, nullptr);
    root.removeChild(1, nullptr);
    ASSERT_EQ(observer.messages.size(), 2u);
    EXPECT_EQ(apply(withoutId(observer.messages[0]), copy), ChangeType::propertyChanged);
    // The gain set on the second EQ of root arrives at the first EQ of the copy, because the type
    // is all the path has to go by.
    EXPECT_EQ(copy.getChild(0).getProperty(ids::EQ::gain_dB), juce::var(3.0));
    EXPECT_EQ(apply(withoutId(observer.messages[1]), copy), ChangeType::childRemoved);
    ASSERT_EQ(copy.getNumChildren(), 1);
    // The removal also hits the first EQ, the one that had received the gain. The untouched one
    // stays behind.
    EXPECT_FALSE(copy.getChild(0).hasProperty(ids::EQ::gain_dB));

    // The root itself has no parent to be removed from.
    EXPECT_EQ(apply(Bytes().byte(4).text("").block(), copy), ChangeType::childRemoved);
    EXPECT_EQ(copy.getNumChildren(), 1);
}

// A path that leads nowhere is logged, in contrast to an index out of range, which passes quietly.
TEST(SyncDecoding, ChangesForPlacesThatDoNotExistChangeNothing)
{
    auto immersive = makeImmersiveTree(1);
    const auto before = immersive.createCopy();
    LogSince log;
    // The path is well formed, but its freshly made Uuid belongs to no source in the tree.
    const auto missing = "UUID_COLLECTION#SOURCES:" + juce::Uuid().toString();
    EXPECT_FALSE(apply(Bytes().byte(1).text(missing).text("name").value("x").block(), immersive).has_value());
    EXPECT_FALSE(apply(Bytes().byte(4).text(missing).block(), immersive).has_value());
    EXPECT_TRUE(sameContent(before, immersive));
    // Each of the two messages must write both log lines once.
    EXPECT_EQ(log.count("ValueTreeSynchronisation: Received invalid ValueTree location"), 2);
    EXPECT_EQ(log.count("Couldn't find ValueTree for path " + missing.toStdString()), 2);
}

// A full copy changes the live tree in place: the same tree, its listeners still attached, and
// nothing that anyone changes while it is applied is sent anywhere.
TEST(SyncDecoding, AFullCopyIsLaidOntoTheLiveTreeWithSendingOff)
{
    auto live = makeChannelsTree(2);
    auto other = makeImmersiveTree(1);
    RecordingObserver observer;
    // Both synchronisers report to the same observer, so one empty message list at the end speaks
    // for the live tree and for the follower's tree.
    ValueTreeSynchroniser liveSync(observer, 1, live);
    ValueTreeSynchroniser otherSync(observer, 3, other);
    ChangeCounter counter;
    live.addListener(&counter);

    // A follower of the live tree that reacts by changing another synchronised tree.
    struct Follower : juce::ValueTree::Listener
    {
        // A handle to the same node that otherSync watches, so writing through it would normally
        // send a message.
        juce::ValueTree other;
        std::vector<bool> sendingSeen;
        void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override
        {
            // Read inside the callback, so this records the flag as it stands while the full copy
            // is being applied.
            sendingSeen.push_back(ValueTreeSynchronisation::sendingEnabled);
            // The value grows with each call, because setting a property to the value it already
            // has gives no notification and would prove nothing about sending.
            other.setProperty("touched", static_cast<int>(sendingSeen.size()), nullptr);
        }
    } follower;
    follower.other = other;
    live.addListener(&follower);

    auto incoming = makeChannelsTree(4);
    // Renames a channel that the live tree also has, as the follower listens to property changes
    // only.
    inputsOf(incoming).getChild(0).setProperty(ids::INPUT_CHANNEL::name, "Lead vocal", nullptr);
    const auto liveObject = live;
    EXPECT_EQ(apply(Bytes().byte(2).tree(incoming).block(), live), ChangeType::fullSync);

    // Comparing two ValueTrees asks whether they refer to the same node, not whether their
    // contents match; sameContent covers the contents.
    EXPECT_EQ(live, liveObject);
    EXPECT_TRUE(sameContent(incoming, live));
    EXPECT_GT(counter.changes, 0);
    EXPECT_FALSE(follower.sendingSeen.empty());
    EXPECT_EQ(std::count(follower.sendingSeen.begin(), follower.sendingSeen.end(), true), 0);
    EXPECT_TRUE(other.hasProperty("touched"));
    EXPECT_TRUE(observer.messages.empty());
    // Sending must be on again after the copy, or later local changes would no longer go out.
    EXPECT_TRUE(ValueTreeSynchronisation::sendingEnabled);

    // The listeners were declared after live and are destroyed before it, so they are detached
    // while they still exist.
    live.removeListener(&follower);
    live.removeListener(&counter);
}

// The received root type must be that of the target. The log names the received type first, then
// the target's.
TEST(SyncDecoding, AFullCopyOfAnotherTreeTypeIsRefused)
{
    auto channels = makeChannelsTree(2);
    const auto before = channels.createCopy();
    LogSince log;
    EXPECT_FALSE(apply(Bytes().byte(2).tree(makeImmersiveTree(2)).block(), channels).has_value());
    EXPECT_TRUE(sameContent(before, channels));
    EXPECT_TRUE(log.contains("Refused a full copy of a IMMERSIVE tree for the CHANNELS tree"));
}

// Whatever way a message is cut short, it changes nothing and says why.
TEST(SyncDecoding, MessagesThatEndEarlyOrClaimTooMuchAreRefused)
{
    auto channels = makeChannelsTree(2);
    auto child = makeInputChannel();
    child.setProperty(ids::INPUT_CHANNEL::name, "New", nullptr);
    // One complete message for each of the six types, so that cutting them short reaches every
    // field of every layout.
    const std::vector<juce::MemoryBlock> wholes{
        Bytes().byte(1).text(firstInput).text("name").value("Kick").block(),
        Bytes().byte(6).text(firstInput).text("name").block(),
        Bytes().byte(3).text("INDEXED_COLLECTION#INPUT_CHANNELS").compressed(1).tree(child).block(),
        Bytes().byte(4).text(firstInput).block(),
        Bytes().byte(5).text("INDEXED_COLLECTION#INPUT_CHANNELS").compressed(1).compressed(0).block(),
        Bytes().byte(2).tree(makeChannelsTree(3)).block(),
    };
    const auto before = channels.createCopy();
    for (const auto& whole : wholes)
        for (std::size_t size = 1; size < whole.getSize(); ++size)
        {
            // A fresh log for each cut, so an earlier refusal cannot stand in for a missing one.
            LogSince log;
            const juce::MemoryBlock cut(whole.getData(), size);
            EXPECT_FALSE(apply(cut, channels).has_value());
            // Stops the test here, since one half-applied change would make every later comparison
            // fail as well.
            ASSERT_TRUE(sameContent(before, channels)) << hex(cut);
            EXPECT_TRUE(log.contains("ValueTreeSynchronisation: Refused a malformed change of type"))
                << hex(cut);
        }

    // Counts no message could hold, in a full copy and in an added child.
    LogSince log;
    // A tree is encoded as its type, its property count and its child count, so this one claims
    // 0x7FFFFFFF children after no properties. The next message puts the same number in the
    // property count of an added child.
    EXPECT_FALSE(
        apply(Bytes().byte(2).text("CHANNELS").compressed(0).compressed(0x7FFFFFFF).block(), channels)
            .has_value());
    EXPECT_FALSE(
        apply(Bytes().byte(3).text("").compressed(0).text("INPUT_CHANNEL").compressed(0x7FFFFFFF).block(),
              channels)
            .has_value());
    // Here the value itself claims a length of 0x7FFFFFFF bytes with a single byte behind it.
    EXPECT_FALSE(
        apply(Bytes().byte(1).text(firstInput).text("name").compressed(0x7FFFFFFF).byte(8).block(), channels)
            .has_value());
    // The message is complete, but a name with spaces is not a valid juce::Identifier.
    EXPECT_FALSE(
        apply(Bytes().byte(1).text(firstInput).text("not a name").value(1).block(), channels).has_value());
    EXPECT_TRUE(sameContent(before, channels));
    EXPECT_EQ(log.count("Refused a malformed change of type"), 4);
    EXPECT_TRUE(log.contains("children in"));
    EXPECT_TRUE(log.contains("properties in"));
}

// A single property change with such a number is dropped whole, while a received tree loses only
// the properties concerned and is otherwise taken.
TEST(SyncDecoding, NumbersThatAreNotFiniteAreDropped)
{
    auto channels = makeChannelsTree(1);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    LogSince log;

    EXPECT_FALSE(
        apply(Bytes().byte(1).text(firstInput).text("gain_dB").value(nan).block(), channels).has_value());
    // The gain keeps the value it had before the message.
    EXPECT_EQ(inputsOf(channels).getChild(0).getProperty(ids::INPUT_CHANNEL::gain_dB), juce::var(0.0));
    // One infinite element is enough to drop the whole list, the finite 1.0 included.
    EXPECT_FALSE(apply(Bytes()
                           .byte(1)
                           .text(firstInput)
                           .text("list")
                           .value(juce::Array<juce::var>{1.0, std::numeric_limits<double>::infinity()})
                           .block(),
                       channels)
                     .has_value());
    EXPECT_FALSE(inputsOf(channels).getChild(0).hasProperty("list"));

    auto child = makeInputChannel();
    child.setProperty(ids::INPUT_CHANNEL::gain_dB, -std::numeric_limits<double>::infinity(), nullptr);
    child.setProperty(ids::INPUT_CHANNEL::name, "Kept", nullptr);
    // Index -1 appends just as one past the end does, so the new channel lands at position 1
    // behind the only existing one.
    EXPECT_EQ(
        apply(Bytes().byte(3).text("INDEXED_COLLECTION#INPUT_CHANNELS").compressed(-1).tree(child).block(),
              channels),
        ChangeType::childAdded);
    const auto added = inputsOf(channels).getChild(1);
    EXPECT_EQ(added.getProperty(ids::INPUT_CHANNEL::name), juce::var("Kept"));
    // The dropped property is absent from the added channel, not replaced by a default.
    EXPECT_FALSE(added.hasProperty(ids::INPUT_CHANNEL::gain_dB));

    EXPECT_EQ(log.count("that is not a finite number"), 2);
    EXPECT_TRUE(log.contains("Dropped 1 properties of a received tree whose numbers are not finite"));
}

// The readers take some collections for granted (an EQ's bands, an output's direct inputs): a
// change from the Core that would leave an item without one is refused whole.
TEST(SyncDecoding, ChangesThatTakeARequiredCollectionAwayAreRefused)
{
    auto channels = makeChannelsTree(2, 1);
    // The paths are taken once, before any change is applied. They stay right for the whole loop
    // because each refused change must leave the tree as it was.
    const auto pathOf = [&](const juce::ValueTree& node)
    { return ValueTreeSynchronisation::Helpers::getPath(channels, node); };
    auto firstEq = inputsOf(channels).getChild(0).getChildWithName(vt::types::EQ);
    // Collections are looked up by their id property, so changing or deleting that id loses the
    // collection just as removing the node does.
    auto output =
        channels.getChildWithProperty(ids::_special::id, vt::collections::OUTPUT_CHANNELS).getChild(0);
    auto directInputs = output.getChildWithProperty(ids::_special::id, vt::collections::DIRECT_INPUTS);
    // Without this node the messages below would point at nothing and could be turned down for the
    // wrong reason.
    ASSERT_TRUE(directInputs.isValid());

    auto channelWithoutBands = makeInputChannel();
    auto eqOfIt = channelWithoutBands.getChildWithName(vt::types::EQ);
    // The first child of the EQ is its collection of bands; the EQ itself stays in the channel.
    eqOfIt.removeChild(0, nullptr);
    // Taken from a deep copy so that channels keeps its direct inputs, and the incoming tree
    // differs from it only in lacking them.
    auto copyWithoutDirectInputs = channels.createCopy();
    auto copiedOutput =
        copyWithoutDirectInputs.getChildWithProperty(ids::_special::id, vt::collections::OUTPUT_CHANNELS)
            .getChild(0);
    copiedOutput.removeChild(
        copiedOutput.getChildWithProperty(ids::_special::id, vt::collections::DIRECT_INPUTS), nullptr);

    // The text of each pair is only the label shown when its change fails the test.
    const std::vector<std::pair<const char*, juce::MemoryBlock>> changes{
        {"remove the bands", Bytes().byte(4).text(pathOf(firstEq.getChild(0))).block()},
        {"remove the EQ", Bytes().byte(4).text(pathOf(firstEq)).block()},
        {"remove the direct inputs", Bytes().byte(4).text(pathOf(directInputs)).block()},
        {"rename the direct inputs",
         Bytes().byte(1).text(pathOf(directInputs)).text("id").value("X").block()},
        {"remove their id", Bytes().byte(6).text(pathOf(directInputs)).text("id").block()},
        {"add a channel without bands", Bytes()
                                            .byte(3)
                                            .text("INDEXED_COLLECTION#INPUT_CHANNELS")
                                            .compressed(1)
                                            .tree(channelWithoutBands)
                                            .block()},
        {"a full copy without direct inputs", Bytes().byte(2).tree(copyWithoutDirectInputs).block()},
    };

    const auto before = channels.createCopy();
    LogSince log;
    for (const auto& [what, change] : changes)
    {
        EXPECT_FALSE(apply(change, channels).has_value()) << what;
        EXPECT_TRUE(sameContent(before, channels)) << what;
    }
    // Exactly one refusal is logged for each change in the list.
    EXPECT_EQ(log.count("ValueTreeSynchronisation: Refused"), static_cast<int>(changes.size()));

    // The same id again changes nothing that matters and is taken.
    EXPECT_EQ(apply(Bytes()
                        .byte(1)
                        .text(pathOf(directInputs))
                        .text("id")
                        .value(vt::collections::DIRECT_INPUTS)
                        .block(),
                    channels),
              ChangeType::propertyChanged);
}

/*
 * Checks the text paths that name a place in a synchronised tree, in both directions: getPath and
 * getRemovedChildPath make them, findSubTree follows them. A path has one segment for each level,
 * separated by slashes. A collection is written as its type, # and its id, an item adds a colon
 * and its index or uuid, and other children go by their type. Paths that can't be made or followed
 * give an empty or invalid result and a line in the log, which the last two tests count or search.
 */
#include "SyncTestSupport.h"

#include "corelink/sync/ValueTreeSynchronisation.h"
#include "model/vt/Framework.h"

#include <gtest/gtest.h>

namespace
{

using namespace selvane;
using namespace selvane::test;
using ValueTreeSynchronisation::Helpers::findSubTree;
using ValueTreeSynchronisation::Helpers::getPath;
using ValueTreeSynchronisation::Helpers::getRemovedChildPath;

juce::String uuidOf(const juce::ValueTree& tree)
{
    return tree.getProperty(ids::_special::uuid).toString();
}

} // namespace

// Every sub-tree of a synchronised tree has a path, and the path leads back to it.
TEST(SyncPaths, PathsNameCollectionsItemsAndChildrenAndLeadBack)
{
    const auto channels = makeChannelsTree();
    const auto inputs = inputsOf(channels);
    const auto third = inputs.getChild(2);
    const auto eq = third.getChildWithName(vt::types::EQ);
    // The EQ_BANDS collection is the first child of the EQ in the test tree.
    const auto bands = eq.getChild(0);

    const auto immersive = makeImmersiveTree(2);
    const auto source = sourcesOf(immersive).getChild(1);

    struct Case
    {
        juce::ValueTree root;
        juce::ValueTree tree;
        juce::String path;
    };
    // The root itself has the empty path, and following the empty path gives the root.
    const std::vector<Case> cases{
        {channels, channels, ""},
        {channels, inputs, "INDEXED_COLLECTION#INPUT_CHANNELS"},
        {channels, third, "INDEXED_COLLECTION#INPUT_CHANNELS:2"},
        {channels, eq, "INDEXED_COLLECTION#INPUT_CHANNELS:2/EQ"},
        {channels, bands, "INDEXED_COLLECTION#INPUT_CHANNELS:2/EQ/INDEXED_COLLECTION#EQ_BANDS"},
        {channels, bands.getChild(0), "INDEXED_COLLECTION#INPUT_CHANNELS:2/EQ/INDEXED_COLLECTION#EQ_BANDS:0"},
        {immersive, source, "UUID_COLLECTION#SOURCES:" + uuidOf(source)},
        {immersive, immersive.getChildWithName(vt::types::IMMERSIVE_SETTINGS), "IMMERSIVE_SETTINGS"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(getPath(c.root, c.tree), c.path);
        // ValueTree compares by identity, so the path must lead to the very same node; another
        // node with equal content would fail.
        EXPECT_EQ(findSubTree(c.path, c.root), c.tree) << c.path;
    }
}

// Once removed, a child has no parent to climb from, so its path is made from the former parent
// and the index it had.
TEST(SyncPaths, RemovedChildrenAreNamedAsTheyWere)
{
    auto channels = makeChannelsTree();
    auto inputs = inputsOf(channels);
    auto third = inputs.getChild(2);
    inputs.removeChild(2, nullptr);
    // The collection has closed the gap by now, so the old index must be passed in; it can't be
    // looked up any more.
    EXPECT_EQ(getRemovedChildPath(channels, inputs, third, 2), "INDEXED_COLLECTION#INPUT_CHANNELS:2");

    auto eq = inputs.getChild(0).getChildWithName(vt::types::EQ);
    auto bands = eq.getChild(0);
    eq.removeChild(bands, nullptr);
    // A removed collection keeps its id, so that the peer removes that collection and no other.
    EXPECT_EQ(getRemovedChildPath(channels, eq, bands, 0),
              "INDEXED_COLLECTION#INPUT_CHANNELS:0/EQ/INDEXED_COLLECTION#EQ_BANDS");
    auto secondInput = inputs.getChild(1);
    auto secondEq = secondInput.getChildWithName(vt::types::EQ);
    // An EQ is no collection item: its name is its type, and the index handed over doesn't appear
    // in the path.
    secondInput.removeChild(secondEq, nullptr);
    EXPECT_EQ(getRemovedChildPath(channels, secondInput, secondEq, 0),
              "INDEXED_COLLECTION#INPUT_CHANNELS:1/EQ");

    auto immersive = makeImmersiveTree(2);
    auto sources = sourcesOf(immersive);
    auto source = sources.getChild(0);
    // For a uuid item the key comes from the removed tree itself, which keeps its properties.
    sources.removeChild(0, nullptr);
    EXPECT_EQ(getRemovedChildPath(immersive, sources, source, 0),
              "UUID_COLLECTION#SOURCES:" + uuidOf(source));
}

TEST(SyncPaths, PathsThatNameNothingAreReportedAndFindNothing)
{
    const auto channels = makeChannelsTree();
    const auto immersive = makeImmersiveTree(1);
    LogSince log;

    // An empty key reads as index 0.
    EXPECT_EQ(findSubTree("INDEXED_COLLECTION#INPUT_CHANNELS:", channels), inputsOf(channels).getChild(0));
    // A key with no leading digits reads as 0 too, as the peer writes indices.
    EXPECT_EQ(findSubTree("INDEXED_COLLECTION#INPUT_CHANNELS:x", channels), inputsOf(channels).getChild(0));
    // Leading white space is skipped, so this reads as 2 and not as 0 like the x above.
    EXPECT_EQ(findSubTree("INDEXED_COLLECTION#INPUT_CHANNELS: 2", channels), inputsOf(channels).getChild(2));

    struct Case
    {
        juce::ValueTree root;
        juce::String path;
        std::string warning;
    };
    // A leading slash makes an empty first segment, hence the two spaces in the first warning. EQ
    // alone fails because a segment is looked up only among direct children. 99999999999 doesn't
    // fit an int; cut to 32 bits it would be 1215752191, still far past the last input. With 9/EQ
    // the missing item is noticed only at the next segment, which has no parent to search.
    const std::vector<Case> cases{
        {channels, "/INDEXED_COLLECTION#INPUT_CHANNELS", "Couldn't find child  in CHANNELS"},
        {channels, "EQ", "Couldn't find child EQ in CHANNELS"},
        {channels, "INDEXED_COLLECTION#NO_SUCH",
         "Couldn't find collection INDEXED_COLLECTION with id NO_SUCH"},
        {channels, "INDEXED_COLLECTION#INPUT_CHANNELS:4",
         "Couldn't find ValueTree for path INDEXED_COLLECTION#INPUT_CHANNELS:4"},
        {channels, "INDEXED_COLLECTION#INPUT_CHANNELS:-1", "Couldn't find ValueTree for path"},
        {channels, "INDEXED_COLLECTION#INPUT_CHANNELS:99999999999", "Couldn't find ValueTree for path"},
        {channels, "INDEXED_COLLECTION#INPUT_CHANNELS:9/EQ", "Couldn't find child EQ in "},
        {channels, "INDEXED_COLLECTION:0#INPUT_CHANNELS", "its key comes before its id"},
        {immersive, "UUID_COLLECTION#SOURCES:" + juce::Uuid().toString(),
         "Couldn't find ValueTree for path UUID_COLLECTION#SOURCES:"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(findSubTree(c.path, c.root).isValid()) << c.path;
        EXPECT_TRUE(log.contains(c.warning)) << c.warning;
    }
}

// getPath answers with an empty text, which is also the path of the root. tryGetPath tells the two
// apart by returning no value.
TEST(SyncPaths, TreesOutsideTheRootOrBelowACollectionRootHaveNoPath)
{
    const auto channels = makeChannelsTree();
    const auto elsewhere = makeChannelsTree();
    const auto inputs = inputsOf(channels);
    LogSince log;

    EXPECT_EQ(getPath(channels, inputsOf(elsewhere).getChild(0)), "");
    EXPECT_FALSE(ValueTreeSynchronisation::Helpers::tryGetPath(channels, inputsOf(elsewhere)).has_value());
    // A collection as root has no path even to itself, although an ordinary root has the empty
    // one.
    EXPECT_FALSE(ValueTreeSynchronisation::Helpers::tryGetPath(inputs, inputs).has_value());
    EXPECT_FALSE(ValueTreeSynchronisation::Helpers::tryGetPath(inputs, inputs.getChild(1)).has_value());
    // One line for each of the four calls above.
    EXPECT_EQ(
        log.count("ValueTreeSynchronisation: Couldn't determine path to ValueTree - reached invalid parent"),
        4);
}

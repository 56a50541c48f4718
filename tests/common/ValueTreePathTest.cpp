/*
 * Exercises slash-separated paths that pick a node of a juce::ValueTree by type, by an id after
 * "#" and by a property after "@". Most tests build the same small channel tree, then resolve
 * paths downward, match them upward from a node, or strip properties and subtrees with them.
 * Malformed texts are parsed in a child process, because a broken precondition ends the program. A
 * ValueTree is a handle to a shared node: == asks whether two handles hold the same node, while
 * isEquivalentTo compares content.
 */
#include "support/ChildProcess.h"

#include "common/paths/ValueTreePath.h"

#include <gtest/gtest.h>

using selvane::test::runInChildProcess;
using selvane::vt::ValueTreePath;

namespace
{

// The id is an ordinary property: the text after "#" in a path is compared with it, and the node's
// type stays INDEXED_COLLECTION for both collections.
juce::ValueTree collection(const char* id)
{
    juce::ValueTree tree("INDEXED_COLLECTION");
    tree.setProperty("id", id, nullptr);
    return tree;
}

// The EQ child gives paths a level below the channel to reach, and the several properties let a
// test see that removing one leaves the others.
juce::ValueTree channel(int number, bool solo)
{
    juce::ValueTree tree("INPUT_CHANNEL");
    tree.setProperty("number", number, nullptr);
    tree.setProperty("solo", solo, nullptr);
    tree.setProperty("name", "Channel " + juce::String(number), nullptr);
    tree.appendChild(juce::ValueTree("EQ", {{"enabled", true}}), nullptr);
    return tree;
}

/** CHANNELS with an OUTPUT_CHANNELS and an INPUT_CHANNELS collection of three channels. */
juce::ValueTree channelsTree()
{
    juce::ValueTree channels("CHANNELS");
    channels.appendChild(collection("OUTPUT_CHANNELS"), nullptr);
    auto inputs = collection("INPUT_CHANNELS");
    // Channel 2 gets solo = false and the other two true, but all three have the property, so the
    // removal tests ask whether it exists and not what it holds.
    for (int i = 1; i <= 3; ++i)
        inputs.appendChild(channel(i, i != 2), nullptr);
    // A child of another type at index 3, which steps naming INPUT_CHANNEL must pass over.
    inputs.appendChild(juce::ValueTree("LABEL"), nullptr);
    // Second place matters: the tests reach this collection as getChild(1), and a path step
    // without an id would stop at OUTPUT_CHANNELS, which has the same type.
    channels.appendChild(inputs, nullptr);
    return channels;
}

} // namespace

TEST(ValueTreePath, ResolvesByTypeAndId)
{
    const auto channels = channelsTree();
    // The first element names the root itself, so resolving compares CHANNELS with the tree passed
    // in before it looks at any children.
    const ValueTreePath path("/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS");
    EXPECT_EQ(path.getElements(), juce::StringArray("CHANNELS", "INDEXED_COLLECTION#INPUT_CHANNELS"));
    EXPECT_FALSE(path.hasPropertyName());

    juce::ValueTree found;
    ASSERT_TRUE(path.resolve(channels, found));
    EXPECT_EQ(found, channels.getChild(1));

    // From any other root it names nothing, and the result is left alone.
    const juce::ValueTree before("UNTOUCHED");
    // The three roots are a tree of another type, a subtree that lies on the path but is not its
    // start, and an invalid tree.
    for (const auto& root : {juce::ValueTree("VENUE"), channels.getChild(1), juce::ValueTree()})
    {
        auto result = before;
        EXPECT_FALSE(path.resolve(root, result));
        EXPECT_EQ(result, before);
    }

    // INPUT_CHANNEL carries no id here, so the first channel is taken and its EQ is the result.
    juce::ValueTree deeper;
    EXPECT_TRUE(ValueTreePath("/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS/INPUT_CHANNEL/EQ")
                    .resolve(channels, deeper));
    EXPECT_EQ(deeper, channels.getChild(1).getChild(0).getChild(0));
    EXPECT_FALSE(ValueTreePath("/CHANNELS/INDEXED_COLLECTION#MISSING").resolve(channels, deeper));
    // Ids are compared with case, so the lower-case spelling finds nothing.
    EXPECT_FALSE(ValueTreePath("/CHANNELS/INDEXED_COLLECTION#input_channels").resolve(channels, deeper));
    // A path without elements does not stand for the root; it fails to resolve.
    EXPECT_FALSE(ValueTreePath("/").resolve(channels, deeper));
}

TEST(ValueTreePath, SpacesAndEmptyStepsAreNormalised)
{
    const auto channels = channelsTree();
    // Steps are trimmed and empty ones dropped, which leaves two. The spaces around "#" stay in
    // the stored text and are ignored only when the element is compared with a tree.
    const ValueTreePath path("/ CHANNELS //INDEXED_COLLECTION # INPUT_CHANNELS / ");
    EXPECT_EQ(path.getElements(), juce::StringArray("CHANNELS", "INDEXED_COLLECTION # INPUT_CHANNELS"));
    EXPECT_EQ(path.toString(), "/CHANNELS/INDEXED_COLLECTION # INPUT_CHANNELS");
    juce::ValueTree found;
    ASSERT_TRUE(path.resolve(channels, found));
    EXPECT_EQ(found, channels.getChild(1));

    EXPECT_EQ(ValueTreePath("/").toString(), "/");
    EXPECT_EQ(ValueTreePath("///").toString(), "/");
    // With no elements the text is "/", and the property adds "/@gain" to it, hence the two
    // slashes.
    EXPECT_EQ(ValueTreePath("/@gain").toString(), "//@gain");
    // An "@" with nothing behind it still counts as a property piece and survives the way back to
    // text.
    EXPECT_EQ(ValueTreePath("/A/@").toString(), "/A/@");
    EXPECT_TRUE(ValueTreePath("/A/@").hasPropertyName());
}

TEST(ValueTreePath, PropertyMustExistOnTheFinalTree)
{
    auto channels = channelsTree();
    const ValueTreePath path("/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS/@name");
    EXPECT_EQ(path.getPropertyName(), "name");
    EXPECT_EQ(path.toString(), "/CHANNELS/INDEXED_COLLECTION#INPUT_CHANNELS/@name");

    // The channels below have a name but the collection itself does not yet, so the path fails and
    // the result stays invalid.
    juce::ValueTree found;
    EXPECT_FALSE(path.resolve(channels, found));
    EXPECT_FALSE(found.isValid());
    // getChild returns a handle to the shared node, so this changes the tree held by channels. The
    // path then yields the tree that has the property, not the property's value.
    channels.getChild(1).setProperty("name", "Inputs", nullptr);
    EXPECT_TRUE(path.resolve(channels, found));
    EXPECT_EQ(found, channels.getChild(1));

    // The property piece may stand anywhere; it belongs to the last element.
    const ValueTreePath moved("/CHANNELS/@name/INDEXED_COLLECTION#INPUT_CHANNELS");
    EXPECT_EQ(moved.toString(), path.toString());
}

TEST(ValueTreePath, OnlyTheFirstMatchingChildIsFollowed)
{
    // Only the second ITEM has a DETAIL. Resolving settles on the first ITEM and does not go back
    // to try the next one when a later step fails.
    juce::ValueTree root("ROOT");
    root.appendChild(juce::ValueTree("ITEM"), nullptr);
    juce::ValueTree second("ITEM");
    second.appendChild(juce::ValueTree("DETAIL"), nullptr);
    root.appendChild(second, nullptr);

    juce::ValueTree found;
    EXPECT_FALSE(ValueTreePath("/ROOT/ITEM/DETAIL").resolve(root, found));
    EXPECT_TRUE(ValueTreePath("/ROOT/ITEM").resolve(root, found));
    EXPECT_EQ(found, root.getChild(0));
}

TEST(ValueTreePath, ElementTests)
{
    using selvane::vt::treeMatchesPathElement;
    juce::ValueTree numbered("SOURCE");
    // The id is stored as a number, yet it must match the text "7" in an element.
    numbered.setProperty("id", 7, nullptr);
    const juce::ValueTree plain("SOURCE");

    EXPECT_TRUE(treeMatchesPathElement(numbered, "SOURCE#7"));
    EXPECT_TRUE(treeMatchesPathElement(numbered, " SOURCE # 7 "));
    EXPECT_TRUE(treeMatchesPathElement(numbered, "SOURCE"));
    EXPECT_FALSE(treeMatchesPathElement(numbered, "SOURCE#8"));
    EXPECT_FALSE(treeMatchesPathElement(numbered, "source#7"));
    // A tree without an id does not match an element that asks for one.
    EXPECT_FALSE(treeMatchesPathElement(plain, "SOURCE#7"));
    // A second "#" just fails to match here, whereas the same mistake in a whole path's text ends
    // the program.
    EXPECT_FALSE(treeMatchesPathElement(numbered, "SOURCE#7#7"));

    juce::ValueTree parent("SOURCES");
    parent.appendChild(numbered, nullptr);
    juce::ValueTree found;
    ASSERT_TRUE(ValueTreePath("/SOURCES/SOURCE#7").resolve(parent, found));
    EXPECT_EQ(found, numbered);
}

TEST(ValueTreePath, MatchesFromEndWalksUpToTheSameRoot)
{
    // The last element is tested against the given tree and each earlier one against the next
    // parent up. The first element must land exactly on the root passed as the first argument.
    const auto channels = channelsTree();
    const auto inputs = channels.getChild(1);
    const auto firstInput = inputs.getChild(0);

    const ValueTreePath single("/INDEXED_COLLECTION#INPUT_CHANNELS");
    EXPECT_TRUE(single.matchesFromEnd(inputs, inputs));
    EXPECT_FALSE(single.matchesFromEnd(inputs, inputs.createCopy())); // equal, but not the same tree
    // The single element is used up on inputs, one level before channels is reached.
    EXPECT_FALSE(single.matchesFromEnd(channels, inputs));

    const ValueTreePath two("/INDEXED_COLLECTION#INPUT_CHANNELS/INPUT_CHANNEL");
    EXPECT_TRUE(two.matchesFromEnd(inputs, firstInput));
    EXPECT_TRUE(two.matchesFromEnd(inputs, inputs.getChild(2)));
    EXPECT_FALSE(two.matchesFromEnd(inputs, inputs.getChild(3)));      // a LABEL
    EXPECT_FALSE(two.matchesFromEnd(channels, firstInput));            // runs past the root's element
    EXPECT_FALSE(two.matchesFromEnd(firstInput, firstInput));          // root reached too early
    EXPECT_FALSE(two.matchesFromEnd(inputs.createCopy(), firstInput)); // never meets the root
    EXPECT_FALSE(two.matchesFromEnd(inputs, juce::ValueTree()));

    const ValueTreePath three("/CHANNELS/INDEXED_COLLECTION/INPUT_CHANNEL/@solo");
    EXPECT_TRUE(three.matchesFromEnd(channels, firstInput)); // the property is ignored
    EXPECT_FALSE(ValueTreePath("/").matchesFromEnd(channels, channels));
}

TEST(ValueTreePath, RemovePropertyFromEveryMatchingChild)
{
    auto channels = channelsTree();
    // Unlike resolving, removal follows all matching children at each step. Both collections match
    // the first element, but the output one has no channels to change.
    ValueTreePath("/INDEXED_COLLECTION/INPUT_CHANNEL/@solo").removeProperty(channels);
    for (const auto& input : channels.getChild(1))
        if (input.hasType("INPUT_CHANNEL"))
        {
            EXPECT_FALSE(input.hasProperty("solo"));
            EXPECT_TRUE(input.hasProperty("name"));
        }

    // The first element is never tested against the tree itself; paths without a property change nothing.
    auto inputs = channelsTree().getChild(1);
    ValueTreePath("/INDEXED_COLLECTION/@id").removeProperty(inputs);
    EXPECT_TRUE(inputs.hasProperty("id"));
    const auto before = inputs.createCopy();
    ValueTreePath("/INPUT_CHANNEL").removeProperty(inputs);
    // With a property but no elements there is no child to match, so nothing is removed.
    ValueTreePath("/@solo").removeProperty(inputs);
    EXPECT_TRUE(inputs.isEquivalentTo(before));

    ValueTreePath("/INPUT_CHANNEL/EQ/@enabled").removeProperty(inputs);
    EXPECT_FALSE(inputs.getChild(2).getChild(0).hasProperty("enabled"));
    EXPECT_TRUE(inputs.getChild(2).hasProperty("solo"));
}

TEST(ValueTreePath, CopyExcludingPropertiesAndSubtrees)
{
    // The handle keeps this collection alive after the temporary tree around it is gone.
    const auto inputs = channelsTree().getChild(1);
    const auto original = inputs.createCopy();

    // A path to a property starts at the children of the copied tree, as it does for
    // removeProperty.
    const auto withoutSolo = selvane::vt::copyTreeExcluding(inputs, {ValueTreePath("/INPUT_CHANNEL/@solo")});
    ASSERT_EQ(withoutSolo.getNumChildren(), 4);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(withoutSolo.getChild(i).hasProperty("solo"));
        EXPECT_TRUE(withoutSolo.getChild(i).hasProperty("number"));
    }
    EXPECT_TRUE(inputs.isEquivalentTo(original));

    // The two kinds of path start at different levels: one that names a subtree begins with the
    // copied tree itself, one that names a property begins with its children.
    const auto copy = selvane::vt::copyTreeExcluding(
        inputs, {ValueTreePath("/INDEXED_COLLECTION#INPUT_CHANNELS/INPUT_CHANNEL/EQ"),
                 ValueTreePath("/INPUT_CHANNEL/@name"), ValueTreePath("/INDEXED_COLLECTION#INPUT_CHANNELS")});
    EXPECT_EQ(copy.getNumChildren(), 4); // the root itself is never removed
    for (int i = 0; i < 3; ++i)
    {
        // EQ was the only child of each channel, so none is left.
        EXPECT_EQ(copy.getChild(i).getNumChildren(), 0);
        EXPECT_FALSE(copy.getChild(i).hasProperty("name"));
        EXPECT_TRUE(copy.getChild(i).hasProperty("solo"));
    }

    const auto noChannels = selvane::vt::copyTreeExcluding(
        inputs, {ValueTreePath("/INDEXED_COLLECTION#INPUT_CHANNELS/INPUT_CHANNEL")});
    // All three channels go and LABEL stays.
    ASSERT_EQ(noChannels.getNumChildren(), 1);
    EXPECT_TRUE(noChannels.getChild(0).hasType("LABEL"));
    EXPECT_TRUE(inputs.isEquivalentTo(original));

    // A path whose first element does not name the copied tree removes nothing.
    EXPECT_TRUE(
        selvane::vt::copyTreeExcluding(inputs, {ValueTreePath("/INPUT_CHANNEL")}).isEquivalentTo(original));
}

TEST(ValueTreePath, MalformedTextsEndTheProgram)
{
    // Each text is paired with the condition that must appear in the failure report. An id is
    // trimmed before the check, so "#  " is as empty as "#".
    const std::vector<std::pair<const char*, const char*>> cases{
        {"CHANNELS/INPUT_CHANNEL", "pathString.startsWithChar ('/')"},
        {" /CHANNELS", "pathString.startsWithChar ('/')"},
        {"/CHANNELS/INPUT_CHANNEL#", "! parts[1].trim().isEmpty()"},
        {"/CHANNELS/INPUT_CHANNEL#  /A", "! parts[1].trim().isEmpty()"},
        {"/CHANNELS/A#b#c", "parts.size() <= 2"},
        {"/CHANNELS/@solo/@mute", "mPropertyName.isEmpty()"},
    };
    for (const auto& [text, expression] : cases)
    {
        const juce::String pathText(text);
        const auto result = runInChildProcess([pathText] { ValueTreePath path(pathText); });
        // The child must die by a signal; an ordinary exit would mean the constructor had accepted
        // the text.
        EXPECT_TRUE(result.signalled) << text << "\n" << result.output;
        EXPECT_GE(result.findLine("GSL: Precondition failure IN "), 0) << text << "\n" << result.log;
        EXPECT_GE(result.findLine(std::string("FAILED EXPRESSION: ") + expression + " "), 0) << text << "\n"
                                                                                             << result.log;
    }
}

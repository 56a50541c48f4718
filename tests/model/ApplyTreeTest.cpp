/*
 * Checks what laying one property tree onto another does to the live one: which nodes survive,
 * what is added, removed or overwritten, and in what order. Small builders make live trees at
 * version 3 and stored trees without a version; a test applies the stored tree with a filter and
 * then compares node identity, values and order. Node handles taken before the call share the
 * nodes inside the tree, so they show afterwards whether a node was kept or replaced. A listener
 * turns changes into text where order matters, and a few tests also look at the stored tree, since
 * applying upgrades parts of it in place.
 */
#include "model/upgrade/ApplyTree.h"
#include "model/vocabulary/Vocabulary.h"
#include "model/vt/TypeNode.h"

#include "TestTrees.h"
#include "support/ChildProcess.h"
#include "support/LogSince.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <stdexcept>

namespace types = selvane::vt::types;
namespace collections = selvane::vt::collections;
namespace ids = selvane::ids;
using selvane::test::LogSince;
using selvane::test::propertyNames;
using selvane::vt::applyTree;
using ::testing::ElementsAre;

namespace
{

// A node's version decides how it is upgraded: the tests treat a missing value as version 1 and
// expect 3 on every node once a tree has been applied with all properties copied.
const juce::Identifier treeVersion = ids::_special::treeVersion;
const juce::Identifier uuid = ids::_special::uuid;
const juce::Identifier name{"name"};
const juce::Identifier level{"level"};

using Properties = std::initializer_list<std::pair<const char*, juce::var>>;

/** A node as the program's own trees have it: version 3, then the properties, then the children. */
juce::ValueTree live(const juce::Identifier& type, Properties properties = {},
                     std::initializer_list<juce::ValueTree> children = {})
{
    // The version is set before the given properties, so it comes first in any check on property
    // order, and a "treeVersion" among the given properties would replace it.
    auto tree = selvane::vt::createVersionedTree(type);
    for (const auto& [property, value] : properties)
        tree.setProperty(property, value, nullptr);
    // A juce::ValueTree is a handle to a shared node, so the child itself goes into the tree, not
    // a copy. A test can therefore keep the handle it passed in and see later changes through it.
    // A node can have one parent, so a child must not be used for two trees.
    for (const auto& child : children)
        tree.appendChild(child, nullptr);
    return tree;
}

/** A node as a version-1 file has it: no "treeVersion". */
juce::ValueTree old(const juce::Identifier& type, Properties properties = {},
                    std::initializer_list<juce::ValueTree> children = {})
{
    auto tree = live(type, properties, children);
    // The version is taken off this one node. Children keep whatever they were built with, so a
    // tree that is old throughout needs its children built by this helper as well.
    tree.removeProperty(treeVersion, nullptr);
    return tree;
}

// Builds a collection node that carries its id. The `versioned` flag concerns the collection node
// alone; for a fully old collection the children have to be made with old() too.
juce::ValueTree collection(const juce::Identifier& kind, const juce::String& id,
                           std::initializer_list<juce::ValueTree> children = {}, bool versioned = true)
{
    auto tree = versioned ? live(kind, {}, children) : old(kind, {}, children);
    tree.setProperty(ids::_special::id, id, nullptr);
    return tree;
}

// Each attribute becomes a text value, so a stored 2.5 is the string "2.5" here, and checks on
// such values often compare their text. Text that does not parse gives an invalid tree.
juce::ValueTree fromXml(const char* xml)
{
    return juce::ValueTree::fromXml(juce::String::fromUTF8(xml));
}

// Agrees to every pair, so the source's properties are copied wherever two nodes are matched.
const selvane::vt::ApplyTreeFilter copyAll = [](const juce::ValueTree&, juce::ValueTree&) { return true; };

// Gives one entry per direct child, in order. A child without the property contributes a void
// value and not a gap, so a list also shows which children lack it.
std::vector<juce::var> valuesOf(const juce::ValueTree& parent, const juce::Identifier& property)
{
    std::vector<juce::var> values;
    for (const auto& child : parent)
        values.push_back(child[property]);
    return values;
}

// A child without a name yields an empty string, so the list is as long as the number of children.
std::vector<juce::String> namesOf(const juce::ValueTree& parent)
{
    std::vector<juce::String> names;
    for (const auto& child : parent)
        names.push_back(child[name].toString());
    return names;
}

/** Every node of a tree, parents first. */
std::vector<juce::ValueTree> allNodes(const juce::ValueTree& tree)
{
    // The vector serves as its own queue: the outer loop goes by index because entries are added
    // while it runs. The result is breadth first, one level after the other, and a test further
    // down relies on that to pick a node by its position.
    std::vector<juce::ValueTree> nodes{tree};
    for (size_t i = 0; i < nodes.size(); ++i)
        for (const auto& child : nodes[i])
            nodes.push_back(child);
    return nodes;
}

/** Writes down every change of a tree in the order it is heard. */
class ChangeRecorder : public juce::ValueTree::Listener
{
public:
    // Listens through its own handle, because JUCE registers listeners on the handle and not on
    // the shared node. Changes made through other handles, and those deeper in the tree, are still
    // heard. What was built before the recorder exists is not in the list.
    explicit ChangeRecorder(juce::ValueTree tree)
        : mTree(std::move(tree))
    {
        mTree.addListener(this);
    }
    ~ChangeRecorder() override { mTree.removeListener(this); }

    std::vector<std::string> changes;

private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override
    {
        // The new value is already stored when this is called. After a rename from "c0" to "s0"
        // the entry reads "INPUT_CHANNEL:s0.name", with the new name.
        changes.push_back("set " + label(tree) + "." + property.toString().toStdString());
    }
    void valueTreeChildAdded(juce::ValueTree& parent, juce::ValueTree& child) override
    {
        changes.push_back("add " + label(child) + " to " + label(parent));
    }
    void valueTreeChildRemoved(juce::ValueTree& parent, juce::ValueTree& child, int) override
    {
        changes.push_back("remove " + label(child) + " from " + label(parent));
    }

    // Names a node by its type and then its "name", or its id if it has no name. A node with
    // neither, such as the immersive settings, is written as its bare type with no colon.
    static std::string label(const juce::ValueTree& tree)
    {
        const auto tag = tree.hasProperty(name) ? tree[name].toString() : tree[ids::_special::id].toString();
        return (tree.getType().toString() + (tag.isEmpty() ? "" : ":" + tag)).toStdString();
    }

    juce::ValueTree mTree;
};

// The gain is there so that tests can see a property the stored channels lack survive the apply.
juce::ValueTree channel(const char* channelName)
{
    return live(types::INPUT_CHANNEL, {{"name", channelName}, {"gain_dB", 0.0}});
}

// The uuid is what source collections are matched by; the name shows whose content a node ended up
// with.
juce::ValueTree item(const char* itemUuid, const char* itemName)
{
    return live(types::SOURCE, {{"uuid", itemUuid}, {"name", itemName}});
}

} // namespace

// Position alone pairs the children of an indexed collection. Five live and three stored channels
// mean two removals, at index 4 and then 3, after which indices 0 to 2 are paired and keep their
// nodes.
TEST(ApplyTree, IndexedCollectionsMatchByPosition)
{
    // More live children than stored ones: the surplus goes from the end, the rest stay the same nodes.
    auto target = collection(types::_special::INDEXED_COLLECTION, collections::INPUT_CHANNELS,
                             {channel("c0"), channel("c1"), channel("c2"), channel("c3"), channel("c4")});
    // Comparing two juce::ValueTree handles with == asks whether they are the same node, not
    // whether the contents match. These handles prove later that the first three channels were
    // updated in place.
    const std::vector<juce::ValueTree> before(target.begin(), target.end());
    auto source =
        collection(types::_special::INDEXED_COLLECTION, collections::INPUT_CHANNELS,
                   {old(types::INPUT_CHANNEL, {{"name", "s0"}}), old(types::INPUT_CHANNEL, {{"name", "s1"}}),
                    old(types::INPUT_CHANNEL, {{"name", "s2"}})},
                   false);
    {
        // No version change appears among the recorded entries: the stored channels are at version
        // 3 by the time their properties are copied, which equals the live value, and setting an
        // equal value notifies nobody.
        ChangeRecorder recorder(target);
        applyTree(target, source, copyAll);
        // Removal from the end first, then each pair in order.
        EXPECT_THAT(recorder.changes,
                    ElementsAre("remove INPUT_CHANNEL:c4 from INDEXED_COLLECTION:INPUT_CHANNELS",
                                "remove INPUT_CHANNEL:c3 from INDEXED_COLLECTION:INPUT_CHANNELS",
                                "set INPUT_CHANNEL:s0.name", "set INPUT_CHANNEL:s1.name",
                                "set INPUT_CHANNEL:s2.name"));
    }
    ASSERT_EQ(target.getNumChildren(), 3);
    EXPECT_THAT(namesOf(target), ElementsAre("s0", "s1", "s2"));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(target.getChild(i), before[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(target.getChild(i)[treeVersion], juce::var(3)) << i;
        EXPECT_EQ(target.getChild(i)["gain_dB"], juce::var(0.0)) << "a live-only property stays";
    }

    // Fewer live children: the pairs are applied, further stored children appended as copies.
    auto shortTarget = collection(types::_special::INDEXED_COLLECTION, collections::INPUT_CHANNELS,
                                  {channel("c0"), channel("c1")});
    const auto first = shortTarget.getChild(0);
    auto longSource =
        collection(types::_special::INDEXED_COLLECTION, collections::INPUT_CHANNELS,
                   {old(types::INPUT_CHANNEL, {{"name", "s0"}}), old(types::INPUT_CHANNEL, {{"name", "s1"}}),
                    old(types::INPUT_CHANNEL, {{"name", "s2"}}), old(types::INPUT_CHANNEL, {{"name", "s3"}})},
                   false);
    // Two live and four stored channels: indices 0 and 1 are paired, 2 and 3 are appended. All
    // four must end at version 3, so the appended copies have to be upgraded as well.
    applyTree(shortTarget, longSource, copyAll);
    EXPECT_THAT(namesOf(shortTarget), ElementsAre("s0", "s1", "s2", "s3"));
    EXPECT_EQ(shortTarget.getChild(0), first);
    EXPECT_NE(shortTarget.getChild(2), longSource.getChild(2)) << "appended as a copy";
    EXPECT_THAT(valuesOf(shortTarget, treeVersion), ElementsAre(3, 3, 3, 3));
}

// Stored order does not matter here. The live nodes are aa, bb, cc and the stored ones cc, dd, aa;
// bb has no counterpart and goes, aa and cc stay in their live order, and dd is added at the end.
TEST(ApplyTree, UuidCollectionsMatchByUuid)
{
    auto target = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {item("aa", "A"), item("bb", "B"), item("cc", "C")});
    const auto a = target.getChild(0);
    const auto c = target.getChild(2);
    auto source = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {old(types::SOURCE, {{"uuid", "cc"}, {"name", "C2"}, {"oscId", 3}}),
                              old(types::SOURCE, {{"uuid", "dd"}, {"name", "D"}, {"oscId", 4}}),
                              old(types::SOURCE, {{"uuid", "aa"}, {"name", "A2"}, {"oscId", 1}})},
                             false);

    // The two handles taken above share the nodes for aa and cc, so the checks below tell an
    // update in place from a removal followed by an insertion with the same content.
    applyTree(target, source, copyAll);

    // Matched children keep their place; the new one comes last; the one the source lacks is gone.
    EXPECT_THAT(namesOf(target), ElementsAre("A2", "C2", "D"));
    EXPECT_EQ(target.getChild(0), a);
    EXPECT_EQ(target.getChild(1), c);
    EXPECT_NE(target.getChild(2), source.getChild(1));
    for (const auto& child : target)
    {
        EXPECT_EQ(child[treeVersion], juce::var(3));
        // None of the stored sources has a pan mode, so "wav" can only come from the upgrade,
        // which fills in the default for both matched and new children.
        EXPECT_EQ(child[ids::SOURCE::spatialPanMode], juce::var("wav")) << "upgraded before it was applied";
    }
    // The stored children were applied through upgraded copies; the source's own children stay as read.
    EXPECT_EQ(static_cast<int>(source[treeVersion]), 3);
    for (const auto& child : source)
        EXPECT_FALSE(child.hasProperty(treeVersion));
}

// Outside collections no child is removed for lacking a counterpart. The four live children stay
// at indices 0 to 3, and the two stored ones that match nothing follow at 4 and 5, which gives
// six.
TEST(ApplyTree, OtherNodesMatchChildrenByTypeAndCollectionsById)
{
    // The two indexed collections differ in id alone, so matching by type without the id would put
    // the stored B onto A.
    auto indexedA = collection(types::_special::INDEXED_COLLECTION, "A", {channel("a0")});
    auto indexedB = collection(types::_special::INDEXED_COLLECTION, "B", {channel("b0")});
    auto part = live(types::POINT, {{"level", 1}});
    auto keptOnly = live(types::VENUE_MODEL, {{"name", "kept"}});
    auto target = live(types::VENUE, {}, {indexedA, indexedB, part, keptOnly});

    auto source = old(types::VENUE, {},
                      {collection(types::_special::INDEXED_COLLECTION, "B",
                                  {old(types::INPUT_CHANNEL, {{"name", "b0'"}}),
                                   old(types::INPUT_CHANNEL, {{"name", "b1'"}})},
                                  false),
                       old(types::POINT, {{"level", 2}}), old(types::POINT, {{"level", 3}}),
                       collection(types::_special::UUID_COLLECTION, "B", {}, false), old(types::BOUNDARIES)});

    applyTree(target, source, copyAll);

    // A and the venue model have no counterpart and stay; B takes the stored B; both stored points
    // are laid onto the first point (the second last); the uuid collection "B" is no indexed one,
    // and the boundaries are new: both appended.
    ASSERT_EQ(target.getNumChildren(), 6);
    EXPECT_EQ(target.getChild(0), indexedA);
    EXPECT_THAT(namesOf(indexedA), ElementsAre("a0"));
    EXPECT_EQ(target.getChild(1), indexedB);
    EXPECT_THAT(namesOf(indexedB), ElementsAre("b0'", "b1'"));
    EXPECT_EQ(target.getChild(2), part);
    // The level goes from 1 to 2 with the first stored point and then to 3 with the second,
    // because both match the same live node by type.
    EXPECT_EQ(part[level], juce::var(3));
    EXPECT_EQ(target.getChild(3), keptOnly);
    EXPECT_EQ(target.getChild(4).getType(), types::_special::UUID_COLLECTION);
    EXPECT_EQ(target.getChild(5).getType(), types::BOUNDARIES);
    for (const auto& node : allNodes(target))
        EXPECT_EQ(node[treeVersion], juce::var(3)) << node.getType().toString();

    // The source itself was upgraded on the way: its top node and every child the walk visited,
    // but not a child that was appended as a copy.
    EXPECT_EQ(source[treeVersion], juce::var(3));
    // All five direct children of the source read 3, including the two that were appended to the
    // target.
    EXPECT_THAT(valuesOf(source, treeVersion), ElementsAre(3, 3, 3, 3, 3));
    // One level down in the stored B, "b0'" was paired with the live channel and upgraded in
    // place. "b1'" was appended as a copy, so the original still has no version.
    EXPECT_THAT(valuesOf(source.getChild(0), treeVersion), ElementsAre(3, juce::var()));
}

// Fixes the order of work. A parent's properties are set after its whole subtree is done, so a
// listener that hears the parent change already finds the new children in place.
TEST(ApplyTree, ChildrenComeBeforePropertiesAndTheFilterDecidesOnProperties)
{
    auto target = live(types::IMMERSIVE, {{"name", "live"}, {"keep", "mine"}},
                       {collection(types::_special::UUID_COLLECTION, collections::SOURCES, {item("aa", "A")}),
                        live(types::IMMERSIVE_SETTINGS, {{"immersiveGain_dB", 0.0}})});
    auto source = live(types::IMMERSIVE, {{"name", "stored"}, {"extra", 5}},
                       {collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                                   {live(types::SOURCE, {{"uuid", "aa"}, {"name", "A"}, {"x", 1.0}}),
                                    live(types::SOURCE, {{"uuid", "bb"}, {"name", "B"}})}),
                        live(types::IMMERSIVE_SETTINGS, {{"immersiveGain_dB", -3.0}})});

    // The filter is asked once per walked pair, after that pair's children, depth first.
    std::vector<std::string> asked;
    // Records the pairs it is asked about. The types must agree and the source node must be at the
    // current version by then, so a filter can rely on current property names.
    const selvane::vt::ApplyTreeFilter recordAndCopy = [&](const juce::ValueTree& from, juce::ValueTree& onto)
    {
        EXPECT_EQ(from.getType(), onto.getType());
        EXPECT_EQ(from[treeVersion], juce::var(3));
        asked.push_back(from.getType().toString().toStdString());
        return true;
    };
    ChangeRecorder recorder(target);
    applyTree(target, source, recordAndCopy);

    // The source with uuid bb is missing from this list because it had no live partner and was
    // appended without asking the filter.
    EXPECT_THAT(asked, ElementsAre("SOURCE", "UUID_COLLECTION", "IMMERSIVE_SETTINGS", "IMMERSIVE"));
    // Only changed values are heard; the node's own properties come last, in the source's order.
    EXPECT_THAT(recorder.changes, ElementsAre("set SOURCE:A.x", "add SOURCE:B to UUID_COLLECTION:SOURCES",
                                              "set IMMERSIVE_SETTINGS.immersiveGain_dB",
                                              "set IMMERSIVE:stored.name", "set IMMERSIVE:stored.extra"));
    // Properties are merged, not replaced: "name" keeps its slot with a new value, "keep" stays
    // although the source lacks it, and "extra" goes to the end.
    EXPECT_THAT(propertyNames(target), ElementsAre("treeVersion", "name", "keep", "extra"));
    EXPECT_EQ(target["keep"], juce::var("mine"));
}

// The filter governs the properties of matched pairs, not the structure. Even with every answer
// false, bb is removed and cc is appended with its own properties.
TEST(ApplyTree, AFilterAnsweringFalseKeepsPropertiesButChildrenStillChange)
{
    auto target = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {item("aa", "A"), item("bb", "B")});
    // Set apart from the source's 3 so that a copied version would show. The source's id differs
    // for the same reason; the two top nodes are paired whatever their ids are.
    target.setProperty(treeVersion, 2, nullptr);
    auto source = collection(types::_special::UUID_COLLECTION, "RENAMED",
                             {live(types::SOURCE, {{"uuid", "aa"}, {"name", "A2"}}),
                              live(types::SOURCE, {{"uuid", "cc"}, {"name", "C"}})});

    int calls = 0;
    applyTree(target, source,
              [&](const juce::ValueTree&, juce::ValueTree&)
              {
                  ++calls;
                  return false;
              });

    EXPECT_EQ(calls, 2); // the matched source and the collection; an appended copy is not walked
    EXPECT_EQ(target[ids::_special::id], juce::var(collections::SOURCES));
    EXPECT_EQ(target[treeVersion], juce::var(2));
    EXPECT_THAT(namesOf(target), ElementsAre("A", "C"));
}

// An apply is not a transaction. An unusable filter is caught up front, but a filter that throws
// midway leaves the live tree partly changed, and a caller that needs all or nothing must keep its
// own copy.
TEST(ApplyTree, FilterFailures)
{
    auto target = collection(types::_special::INDEXED_COLLECTION, collections::INPUT_CHANNELS,
                             {channel("c0"), channel("c1"), channel("c2")});
    // A deep copy is needed here. Plain assignment would give another handle to the same node, and
    // the comparison would then hold whatever had happened to the target.
    const auto original = target.createCopy();
    auto source = collection(
        types::_special::INDEXED_COLLECTION, collections::INPUT_CHANNELS,
        {old(types::INPUT_CHANNEL, {{"name", "s0"}}), old(types::INPUT_CHANNEL, {{"name", "s1"}})}, false);

    // An empty filter is refused before anything changes, the source included.
    EXPECT_THROW(applyTree(target, source, {}), std::bad_function_call);
    EXPECT_TRUE(target.isEquivalentTo(original));
    // Upgrading changes the source in place, so a missing version shows that the refusal came
    // before that step too.
    EXPECT_FALSE(source.hasProperty(treeVersion));

    // An exception from the filter passes through unchanged; what was done before it stays.
    int calls = 0;
    // c2 is removed first as surplus. The first call lets s0 through; the second, for s1, throws
    // before its properties are copied, so c1 keeps its name. The collection's own turn never
    // comes.
    EXPECT_THROW(applyTree(target, source,
                           [&](const juce::ValueTree&, juce::ValueTree&) -> bool
                           {
                               if (++calls == 2)
                                   throw std::runtime_error("filter failed");
                               return true;
                           }),
                 std::runtime_error);
    EXPECT_THAT(namesOf(target), ElementsAre("s0", "c1"));
}

// Runs an old show through all upgrade steps at once, with matched, new and removed items and one
// item already at version 2, so that the steps are tested together with the matching.
TEST(ApplyTree, AnOlderShowIsUpgradedToTheCurrentVersion)
{
    // A venue and immersive tree as a version-1 show file stored them (XML, so every value is text),
    // with one version-2 spatial system.
    auto storedVenue = fromXml(R"(
<VENUE name="Old hall">
  <BOUNDARIES minX="-10" maxX="10"/>
  <VENUE_SYSTEMS>
    <UUID_COLLECTION id="PERFORMER_SYSTEMS">
      <PERFORMER_SYSTEM uuid="p1" name="Stage" speaker-spatial-x-lower-zero="0.25"/>
    </UUID_COLLECTION>
    <UUID_COLLECTION id="SPATIAL_SYSTEMS">
      <SPATIAL_SYSTEM uuid="s1" name="Main" sizeMultiplier="2.5"
        speaker-spatial-x-lower-enabled="1" speaker-spatial-x-lower-zero="-9" speaker-spatial-x-lower-fade="-8"
        speaker-spatial-x-upper-enabled="1" speaker-spatial-x-upper-zero="8" speaker-spatial-x-upper-fade="9"
        speaker-spatial-y-lower-enabled="0" speaker-spatial-y-lower-zero="-7" speaker-spatial-y-lower-fade="-6"
        speaker-spatial-y-upper-enabled="0" speaker-spatial-y-upper-zero="6" speaker-spatial-y-upper-fade="7"
        speaker-spatial-z-lower-enabled="1" speaker-spatial-z-lower-zero="-5" speaker-spatial-z-lower-fade="-4"
        speaker-spatial-z-upper-enabled="1" speaker-spatial-z-upper-zero="4" speaker-spatial-z-upper-fade="5"/>
      <SPATIAL_SYSTEM uuid="s3" name="Fill" treeVersion="2" speaker-spatial-x-lower-zero="-1"/>
      <SPATIAL_SYSTEM uuid="s4" name="Surround" speaker-spatial-z-upper-fade="3"/>
    </UUID_COLLECTION>
  </VENUE_SYSTEMS>
</VENUE>)");
    auto storedImmersive = fromXml(R"(
<IMMERSIVE>
  <UUID_COLLECTION id="SOURCES">
    <SOURCE uuid="v1" name="Voice" panMode="amp" x="1.5"/>
    <SOURCE uuid="v2" name="Guitar" panMode="wav" oscId="7"/>
    <SOURCE uuid="v3" name="Keys" nearGain_db="-3"/>
  </UUID_COLLECTION>
  <IMMERSIVE_SETTINGS immersiveGain_dB="-2"/>
</IMMERSIVE>)");
    // Malformed XML would give an invalid tree and make the later checks fail for a confusing
    // reason, so the test stops here instead.
    ASSERT_TRUE(storedVenue.isValid());
    ASSERT_TRUE(storedImmersive.isValid());

    // The live trees of the current version, with some systems and sources of their own.
    auto mainSystem =
        live(types::SPATIAL_SYSTEM, {{"uuid", "s1"}, {"name", "Main"}, {"sizeMultiplier", 1.0}});
    auto fillSystem = live(types::SPATIAL_SYSTEM, {{"uuid", "s3"}, {"name", "Fill"}});
    // The live order is s2, s1, s3 and the stored one s1, s3, s4. Once s2 is removed and s4
    // appended, s1 is at index 0, s3 at 1 and s4 at 2.
    auto spatialSystems = collection(types::_special::UUID_COLLECTION, collections::SPATIAL_SYSTEMS,
                                     {live(types::SPATIAL_SYSTEM, {{"uuid", "s2"}}), mainSystem, fillSystem});
    auto liveVenue = live(types::VENUE, {{"name", ""}},
                          {live(types::BOUNDARIES, {{"minX", -20.0}, {"maxX", 20.0}}),
                           live(types::VENUE_SYSTEMS, {},
                                {collection(types::_special::UUID_COLLECTION, collections::PERFORMER_SYSTEMS,
                                            {live(types::PERFORMER_SYSTEM, {{"uuid", "p1"}})}),
                                 spatialSystems})});
    auto voice = item("v1", "Voice");
    auto liveImmersive =
        live(types::IMMERSIVE, {},
             {collection(types::_special::UUID_COLLECTION, collections::SOURCES, {voice, item("v9", "Old")}),
              live(types::IMMERSIVE_SETTINGS, {{"immersiveGain_dB", 0.0}})});

    applyTree(liveVenue, storedVenue, copyAll);
    applyTree(liveImmersive, storedImmersive, copyAll);

    for (const auto& tree : {liveVenue, liveImmersive})
        for (const auto& node : allNodes(tree))
            EXPECT_EQ(static_cast<int>(node[treeVersion]), 3) << node.toXmlString();

    // Spatial systems: every fade under its new name, the size reset, the live nodes kept.
    ASSERT_EQ(spatialSystems.getNumChildren(), 3);
    EXPECT_EQ(spatialSystems.getChild(0), mainSystem);
    EXPECT_EQ(spatialSystems.getChild(1), fillSystem);
    // The renaming is mirrored between the two ends of an axis. On the lower side "zero" becomes
    // "stop" and "fade" becomes "start": -9 and -8 on x. On the upper side "zero" becomes "start"
    // and "fade" becomes "stop": 8 and 9. Mixing up the sides would turn the fade round.
    const std::vector<std::pair<const char*, const char*>> expectedFades{
        {"fade-x-lower-enabled", "1"}, {"fade-x-lower-stop", "-9"}, {"fade-x-lower-start", "-8"},
        {"fade-x-upper-enabled", "1"}, {"fade-x-upper-start", "8"}, {"fade-x-upper-stop", "9"},
        {"fade-y-lower-enabled", "0"}, {"fade-y-lower-stop", "-7"}, {"fade-y-lower-start", "-6"},
        {"fade-y-upper-enabled", "0"}, {"fade-y-upper-start", "6"}, {"fade-y-upper-stop", "7"},
        {"fade-z-lower-enabled", "1"}, {"fade-z-lower-stop", "-5"}, {"fade-z-lower-start", "-4"},
        {"fade-z-upper-enabled", "1"}, {"fade-z-upper-start", "4"}, {"fade-z-upper-stop", "5"}};
    for (const auto& [fade, value] : expectedFades)
        EXPECT_EQ(mainSystem[fade].toString(), value) << fade;
    // The stored size of 2.5 is discarded by the upgrade, not carried over.
    EXPECT_EQ(mainSystem[ids::SPATIAL_SYSTEM::sizeMultiplier], juce::var(1.0));
    // A version-2 system has nothing renamed; a new system is upgraded before it is appended.
    EXPECT_EQ(fillSystem["speaker-spatial-x-lower-zero"].toString(), "-1");
    EXPECT_FALSE(fillSystem.hasProperty("fade-x-lower-stop"));
    const auto surround = spatialSystems.getChild(2);
    EXPECT_EQ(surround[name].toString(), "Surround");
    EXPECT_EQ(surround["fade-z-upper-stop"].toString(), "3");
    EXPECT_EQ(surround[ids::SPATIAL_SYSTEM::sizeMultiplier], juce::var(1.0));
    // The version-2 system is left out of this loop on purpose: its old-style property is copied
    // as it stands, because the renaming applies to version 1.
    for (const auto& system : {mainSystem, surround})
        for (const auto& property : propertyNames(system))
            EXPECT_FALSE(property.startsWith("speaker-spatial")) << property;
    // Performer systems keep the names they had.
    EXPECT_EQ(liveVenue.getChild(1).getChild(0).getChild(0)["speaker-spatial-x-lower-zero"].toString(),
              "0.25");

    // Sources: the pan mode split, near gain and osc ids.
    const auto sources = liveImmersive.getChild(0);
    ASSERT_EQ(sources.getNumChildren(), 3);
    EXPECT_EQ(sources.getChild(0), voice);
    EXPECT_THAT(namesOf(sources), ElementsAre("Voice", "Guitar", "Keys"));
    // One old pan mode becomes two values. "amp" gives "amp" and "minDelay"; "wav", or no mode at
    // all as for Keys, gives "wav" and "precedence".
    EXPECT_THAT(valuesOf(sources, ids::SOURCE::spatialPanMode), ElementsAre("amp", "wav", "wav"));
    EXPECT_THAT(valuesOf(sources, ids::SOURCE::performerPanMode),
                ElementsAre("minDelay", "precedence", "precedence"));
    // The stored near gain of -3 on Keys is reset to 0, and sources that had none receive 0 as
    // well.
    EXPECT_THAT(valuesOf(sources, ids::SOURCE::nearGain_db), ElementsAre(0.0, 0.0, 0.0));
    // A missing id is filled with the source's place in the stored collection, counted from 1:
    // Voice gets 1 and Keys 3. Guitar keeps its own 7, still as text because it came from XML.
    EXPECT_THAT(valuesOf(sources, ids::SOURCE::oscId), ElementsAre(1, "7", 3));
    for (const auto& source : sources)
        EXPECT_FALSE(source.hasProperty("panMode"));
    EXPECT_EQ(liveImmersive.getChild(1)["immersiveGain_dB"].toString(), "-2");
}

// An appended node is not walked pair by pair, so its upgrade has to reach every level on its own.
// The old names here sit two or more levels below the node that gets appended.
TEST(ApplyTree, AnAppendedOlderSubtreeIsUpgradedAllThrough)
{
    // The live trees lack the stored subtrees, so they are appended whole: no older name may
    // survive below the top of the copy.
    auto storedVenue = fromXml(R"(
<VENUE>
  <VENUE_SYSTEMS>
    <UUID_COLLECTION id="SPATIAL_SYSTEMS">
      <SPATIAL_SYSTEM uuid="s1" speaker-spatial-x-lower-zero="-9" speaker-spatial-y-upper-fade="7"/>
    </UUID_COLLECTION>
  </VENUE_SYSTEMS>
</VENUE>)");
    auto liveVenue = live(types::VENUE, {}, {live(types::BOUNDARIES)});
    applyTree(liveVenue, storedVenue, copyAll);

    ASSERT_EQ(liveVenue.getNumChildren(), 2);
    const auto system = liveVenue.getChild(1).getChild(0).getChild(0);
    EXPECT_EQ(system.getType(), types::SPATIAL_SYSTEM);
    // Order counts in this check: renamed properties follow the ones that were kept, and the
    // version is written last. The size is present although the file had none.
    EXPECT_THAT(propertyNames(system), ElementsAre("uuid", "sizeMultiplier", "fade-x-lower-stop",
                                                   "fade-y-upper-stop", "treeVersion"));
    EXPECT_EQ(system["fade-x-lower-stop"].toString(), "-9");

    auto storedRoot =
        old(types::SHOW, {},
            {old(types::IMMERSIVE, {},
                 {collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {old(types::SOURCE, {{"panMode", "amp"}}), old(types::SOURCE)}, false)})});
    auto liveRoot = live(types::SHOW);
    applyTree(liveRoot, storedRoot, copyAll);
    const auto sources = liveRoot.getChild(0).getChild(0);
    // Numbering by place also works inside a subtree appended whole, where the collection itself
    // has no live partner.
    EXPECT_THAT(valuesOf(sources, ids::SOURCE::oscId), ElementsAre(1, 2));
    EXPECT_THAT(valuesOf(sources, ids::SOURCE::spatialPanMode), ElementsAre("amp", "wav"));
    EXPECT_THAT(valuesOf(sources, "panMode"), ElementsAre(juce::var(), juce::var()));
    for (const auto& node : allNodes(liveRoot))
        EXPECT_EQ(node[treeVersion], juce::var(3)) << node.getType().toString();

    // The same through an indexed collection.
    auto liveList = collection(types::_special::INDEXED_COLLECTION, "LIST");
    auto storedList = collection(
        types::_special::INDEXED_COLLECTION, "LIST",
        {old(types::VENUE_SYSTEMS, {}, {old(types::SPATIAL_SYSTEM, {{"speaker-spatial-z-lower-fade", 2}})})},
        false);
    applyTree(liveList, storedList, copyAll);
    // The value was given as a number, not read from XML, so it must still be a number under its
    // new name.
    EXPECT_EQ(liveList.getChild(0).getChild(0)["fade-z-lower-start"], juce::var(2));
}

// NaN and infinities are removed from the source before anything is copied, so a bad number acts
// like a missing property: a live value stays, and a new node goes without it.
TEST(ApplyTree, NumbersThatAreNotFiniteAreDropped)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    auto target = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {live(types::SOURCE, {{"uuid", "aa"}, {"x", 1.0}, {"y", 2.0}, {"z", 3.0}})});
    // Four bad numbers in all: x and y on aa, x on bb, and the level of the point below bb. The
    // last one checks that nested nodes of an appended item are covered, and the log must report
    // exactly 4.
    auto source = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {live(types::SOURCE, {{"uuid", "aa"}, {"x", nan}, {"y", -inf}, {"z", 4.0}}),
                              live(types::SOURCE, {{"uuid", "bb"}, {"x", inf}, {"size", 0.5}},
                                   {live(types::POINT, {{"level", nan}})})});

    std::vector<std::vector<juce::String>> seenByFilter;
    const LogSince log;
    applyTree(target, source,
              [&](const juce::ValueTree& from, juce::ValueTree&)
              {
                  seenByFilter.push_back(propertyNames(from));
                  return true;
              });

    // The filter never sees them, and the target keeps what it had.
    EXPECT_THAT(seenByFilter.front(), ElementsAre("treeVersion", "uuid", "z"));
    const auto matched = target.getChild(0);
    EXPECT_EQ(matched["x"], juce::var(1.0));
    EXPECT_EQ(matched["y"], juce::var(2.0));
    EXPECT_EQ(matched["z"], juce::var(4.0));
    const auto appended = target.getChild(1);
    EXPECT_THAT(propertyNames(appended), ElementsAre("treeVersion", "uuid", "size"));
    EXPECT_THAT(propertyNames(appended.getChild(0)), ElementsAre("treeVersion"));
    EXPECT_TRUE(
        log.contains("Dropped 4 numbers that are not finite from the tree applied onto UUID_COLLECTION"))
        << log.text();

    // A value that holds one inside an array goes the same way.
    const juce::Array<juce::var> withNan{1.0, nan};
    applyTree(target,
              collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                         {live(types::SOURCE, {{"uuid", "aa"}, {"x", withNan}})}),
              copyAll);
    EXPECT_EQ(matched["x"], juce::var(1.0));
}

// An invalid tree is not treated as an empty one: it is refused and logged, the filter is not
// asked, and the live tree keeps its content.
TEST(ApplyTree, AnInvalidSourceChangesNothing)
{
    auto target = live(types::VENUE, {{"name", "hall"}}, {live(types::BOUNDARIES)});
    const auto original = target.createCopy();
    int calls = 0;
    const LogSince log;
    applyTree(target, juce::ValueTree(),
              [&](const juce::ValueTree&, juce::ValueTree&)
              {
                  ++calls;
                  return true;
              });
    EXPECT_TRUE(target.isEquivalentTo(original));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.contains("Refused to apply an invalid tree onto VENUE")) << log.text();
}

// Traced in order: "no uuid 1" finds no partner and is appended, "no uuid 2" matches that new node
// because void equals void, and the two aa items are laid onto the live aa one after the other. bb
// is not in the source and goes. Two nodes remain, each with the later content.
TEST(ApplyTree, StoredItemsWithoutOrWithRepeatedUuidsGiveNoDuplicates)
{
    auto target = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {item("aa", "A"), item("bb", "B")});
    auto source = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                             {live(types::SOURCE, {{"name", "no uuid 1"}}),
                              live(types::SOURCE, {{"name", "no uuid 2"}}),
                              live(types::SOURCE, {{"uuid", "aa"}, {"name", "A once"}}),
                              live(types::SOURCE, {{"uuid", "aa"}, {"name", "A twice"}})});
    applyTree(target, source, copyAll);

    // Repeated uuids (and a missing one, which is the same void value each time) fall on one node.
    EXPECT_THAT(namesOf(target), ElementsAre("A twice", "no uuid 2"));
}

TEST(ApplyTree, AFullCopyMakesTheLiveTreeEqualToIt)
{
    // What the Core link does with a full copy of a tree: afterwards the live tree (same nodes)
    // holds what was received.
    auto sourcesCollection = collection(types::_special::UUID_COLLECTION, collections::SOURCES,
                                        {item("aa", "A"), item("bb", "B"), item("cc", "C")});
    auto channels = collection(types::_special::INDEXED_COLLECTION, collections::INPUT_CHANNELS,
                               {channel("1"), channel("2"), channel("3")});
    auto target =
        live(types::SHOW, {{"name", "show"}},
             {live(types::IMMERSIVE, {}, {sourcesCollection}), live(types::CHANNELS, {}, {channels})});

    // The edits below stay within what applying can reproduce: items go or arrive at the end of
    // collections and values change or are added. A live property or plain child missing from the
    // copy would stay, and the trees would then differ.
    auto received = target.createCopy();
    received.setProperty(name, "renamed", nullptr);
    auto receivedSources = received.getChild(0).getChild(0);
    receivedSources.removeChild(1, nullptr);
    receivedSources.appendChild(item("dd", "D"), nullptr);
    receivedSources.getChild(0).setProperty("x", 2.5, nullptr);
    auto receivedChannels = received.getChild(1).getChild(0);
    receivedChannels.removeChild(2, nullptr);
    // The third channel is already gone, so index 1 is the last one left, channel "2". It also
    // gets an EQ child the live channel lacks, which has to be appended inside a matched pair.
    receivedChannels.getChild(1).setProperty("gain_dB", -12.0, nullptr);
    receivedChannels.getChild(1).appendChild(live(types::EQ, {{"enabled", true}}), nullptr);

    const auto nodesBefore = allNodes(target);
    applyTree(target, received, copyAll);

    EXPECT_TRUE(target.isEquivalentTo(received)) << target.toXmlString() << "\n" << received.toXmlString();
    EXPECT_EQ(target.getChild(0).getChild(0), sourcesCollection);
    // Breadth first, the nodes are the show (0), immersive (1), channels (2), the two collections
    // (3 and 4), and then source A at 5. A must still be that very node after the apply.
    EXPECT_EQ(sourcesCollection.getChild(0), nodesBefore[5]);
}

// Looks for rules that hold for any input instead of exact results: the live nodes stay valid and
// the top node keeps its type, even where the source's top node has another type.
TEST(ApplyTree, ArbitraryStoredTreesNeverBreakTheLiveTree)
{
    // Trees from files and the Core can hold anything: random shapes, types and values must be
    // applied as far as they fit, without a crash and without leaving an invalid live tree.
    std::mt19937 random(20240611);
    const std::vector<juce::Identifier> kinds{types::_special::INDEXED_COLLECTION,
                                              types::_special::UUID_COLLECTION,
                                              types::SOURCE,
                                              types::SPATIAL_SYSTEM,
                                              types::POINT,
                                              types::VENUE};
    // Mixes types on purpose, so that ids, versions and uuids can turn up as arrays, binary data,
    // void or negative numbers. The binary block is given its length because its first byte is
    // zero and would end a C string.
    const std::vector<juce::var> values{juce::var(),
                                        1,
                                        2,
                                        "SOURCES",
                                        "aa",
                                        "amp",
                                        std::numeric_limits<double>::quiet_NaN(),
                                        1.0e300,
                                        juce::var(juce::Array<juce::var>{1, "x"}),
                                        juce::var(juce::MemoryBlock("\x00\xff", 2)),
                                        -1};
    const std::vector<juce::Identifier> properties{
        treeVersion, uuid, ids::_special::id, "panMode", "speaker-spatial-x-lower-zero", "oscId", "x"};

    // Held in a std::function so that the lambda can call itself by name. Each node draws 0 to 3
    // properties, where a repeated name overwrites the earlier value, and 0 to 3 children until
    // the depth runs out. Depth 3 therefore gives at most 1 + 3 + 9 + 27 = 40 nodes.
    std::function<juce::ValueTree(int)> randomTree = [&](int depth)
    {
        juce::ValueTree tree(kinds[random() % kinds.size()]);
        for (int i = static_cast<int>(random() % 4); --i >= 0;)
            tree.setProperty(properties[random() % properties.size()], values[random() % values.size()],
                             nullptr);
        if (depth > 0)
            for (int i = static_cast<int>(random() % 4); --i >= 0;)
                tree.appendChild(randomTree(depth - 1), nullptr);
        return tree;
    };

    for (int round = 0; round < 300; ++round)
    {
        auto target = randomTree(3);
        // Live trees are at the current version throughout, so the random versions are overwritten
        // here. The source keeps its random ones and may lack them.
        for (auto& node : allNodes(target))
            node.setProperty(treeVersion, 3, nullptr);
        const auto type = target.getType();
        const auto source = randomTree(4);
        // Even rounds copy properties and odd rounds refuse them, so each path gets 150 of the 300
        // trees.
        const bool copy = round % 2 == 0;
        applyTree(target, source, [copy](const juce::ValueTree&, juce::ValueTree&) { return copy; });

        for (const auto& node : allNodes(target))
            ASSERT_TRUE(node.isValid()) << round;
        EXPECT_EQ(target.getType(), type);
    }
}

// An invalid source is refused with a log entry, but an invalid target ends the process. The call
// therefore runs in a child process, and the test checks that it died from a signal and logged the
// failed condition.
TEST(ApplyTree, AnInvalidTargetIsAContractFailure)
{
    const auto result =
        selvane::test::runInChildProcess([] { applyTree(juce::ValueTree(), live(types::VENUE), copyAll); });
    EXPECT_TRUE(result.signalled) << result.output;
    EXPECT_GE(result.findLine("FAILED EXPRESSION: target.isValid() "), 0) << result.log;
}

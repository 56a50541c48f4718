/*
 * Checks the snapshots list, a root with one collection of snapshots for each of four sections,
 * and beside them the name last loaded in each section. Snapshots are added to a collection and
 * found again by uuid, while forEachSection hands each section's name and collection to a
 * callback. The order of the sections is the order of the root's children, so the two must change
 * together.
 */
#include "model/snapshotlist/SnapshotsList.h"
#include "support/XmlFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace selvane;
using namespace selvane::test;
using ::testing::ElementsAre;

TEST(SnapshotsListTree, NewTreeHoldsTheFourEmptySectionsAndNoLastLoadedNames)
{
    const vt::SnapshotsListReader list;
    EXPECT_TRUE(matchesXmlFixture(list.getValueTree(), "SNAPSHOTS_LIST.xml"));
    EXPECT_EQ(list.getLastLoadedInputSnapshot(), "");
    EXPECT_EQ(list.getLastLoadedOutputSnapshot(), "");
    EXPECT_EQ(list.getLastLoadedVenueSnapshot(), "");
    EXPECT_EQ(list.getLastLoadedImmersiveSnapshot(), "");
}

TEST(SnapshotsListTree, ForEachSectionVisitsInputOutputVenueImmersiveWithTheirCollections)
{
    const vt::SnapshotsListReader list;
    // Just one section gets an entry, so the sizes 0, 0, 1, 0 show that "venue" comes with its own
    // collection. The list is const, yet its tree can be changed through the collection reader.
    list.getVenueSnapshots().add({juce::Uuid(), "Stage left", 2.5f});

    std::vector<juce::String> sections;
    std::vector<juce::ValueTree> collections;
    std::vector<int> sizes;
    list.forEachSection(
        [&](const juce::String& section, vt::SnapshotsReader snapshots)
        {
            sections.push_back(section);
            collections.push_back(snapshots.getValueTree());
            sizes.push_back(snapshots.size());
        });

    EXPECT_THAT(sections, ElementsAre("input", "output", "venue", "immersive"));
    const auto tree = list.getValueTree();
    // Compares node identity: the callback receives the collections in the tree, not copies.
    EXPECT_THAT(collections,
                ElementsAre(tree.getChild(0), tree.getChild(1), tree.getChild(2), tree.getChild(3)));
    EXPECT_THAT(sizes, ElementsAre(0, 0, 1, 0));
}

TEST(SnapshotsListTree, SnapshotEntriesAndLastLoadedNamesReadBack)
{
    vt::SnapshotsListReader list;
    const juce::Uuid uuid;
    auto snapshot = list.getInputSnapshots().add({uuid, "Intro", 1.5f});
    EXPECT_EQ(snapshot.getUuid(), uuid);
    EXPECT_EQ(snapshot.getName(), "Intro");
    EXPECT_FLOAT_EQ(snapshot.getTransitionTime(), 1.5f);
    // The float is stored as a double, the floating-point type a juce::var has.
    EXPECT_TRUE(snapshot.getValueTree()[ids::SNAPSHOT::transitionTime_s].isDouble());
    snapshot.setTransitionTime(0.25f, nullptr);
    // Looked up again by uuid, so the new time must be in the tree and not just in the reader that
    // set it.
    EXPECT_FLOAT_EQ(list.getInputSnapshots().get(uuid)->getTransitionTime(), 0.25f);

    // A snapshot made without values still has its full set of properties, so readers need not
    // deal with absent ones.
    const auto bare = vt::createTree(vt::SnapshotType{});
    EXPECT_EQ(bare.getNumProperties(), 3);
    EXPECT_EQ(bare[ids::SNAPSHOT::name].toString(), "");
    EXPECT_TRUE(bare[ids::SNAPSHOT::transitionTime_s].isDouble());

    // Four different names, all written before the first is read: a setter that hit another
    // section's property would show.
    list.setLastLoadedInputSnapshot("Intro", nullptr);
    list.setLastLoadedOutputSnapshot("Out", nullptr);
    list.setLastLoadedVenueSnapshot("Hall", nullptr);
    list.setLastLoadedImmersiveSnapshot("Fly", nullptr);
    EXPECT_EQ(list.getLastLoadedInputSnapshot(), "Intro");
    EXPECT_EQ(list.getLastLoadedOutputSnapshot(), "Out");
    EXPECT_EQ(list.getLastLoadedVenueSnapshot(), "Hall");
    EXPECT_EQ(list.getLastLoadedImmersiveSnapshot(), "Fly");
}

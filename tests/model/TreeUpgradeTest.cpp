/*
 * Checks how stored trees of version 1 and 2 are brought to version 3. Each test builds a bare
 * tree by hand, as an old file would hold it, runs upgradeTree on it and inspects the same tree,
 * which is changed in place. Sources, the sources collection and spatial systems have steps of
 * their own from version 1; the other types tested just get the new version number. upgradeTree
 * handles the one node it is given, so children stay as they were until they are passed in
 * themselves.
 */
#include "model/upgrade/TreeUpgrade.h"
#include "model/vocabulary/Vocabulary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace types = selvane::vt::types;
namespace ids = selvane::ids;
using selvane::vt::upgradeTree;

namespace
{

const juce::Identifier treeVersion = ids::_special::treeVersion;

/** The renames of spatial-system fades from version 1, written out as a stored tree spells them. */
const std::vector<std::pair<const char*, const char*>> fadeRenames{
    {"speaker-spatial-x-lower-enabled", "fade-x-lower-enabled"},
    {"speaker-spatial-x-lower-zero", "fade-x-lower-stop"},
    {"speaker-spatial-x-lower-fade", "fade-x-lower-start"},
    {"speaker-spatial-x-upper-enabled", "fade-x-upper-enabled"},
    {"speaker-spatial-x-upper-zero", "fade-x-upper-start"},
    {"speaker-spatial-x-upper-fade", "fade-x-upper-stop"},
    {"speaker-spatial-y-lower-enabled", "fade-y-lower-enabled"},
    {"speaker-spatial-y-lower-zero", "fade-y-lower-stop"},
    {"speaker-spatial-y-lower-fade", "fade-y-lower-start"},
    {"speaker-spatial-y-upper-enabled", "fade-y-upper-enabled"},
    {"speaker-spatial-y-upper-zero", "fade-y-upper-start"},
    {"speaker-spatial-y-upper-fade", "fade-y-upper-stop"},
    {"speaker-spatial-z-lower-enabled", "fade-z-lower-enabled"},
    {"speaker-spatial-z-lower-zero", "fade-z-lower-stop"},
    {"speaker-spatial-z-lower-fade", "fade-z-lower-start"},
    {"speaker-spatial-z-upper-enabled", "fade-z-upper-enabled"},
    {"speaker-spatial-z-upper-zero", "fade-z-upper-start"},
    {"speaker-spatial-z-upper-fade", "fade-z-upper-stop"},
};

// Leaves treeVersion out, which the upgrade reads as version 1. A void panMode means the property
// is not written at all, which is a different case from an empty text.
juce::ValueTree versionOneSource(const juce::var& panMode)
{
    juce::ValueTree source(types::SOURCE);
    source.setProperty(ids::SOURCE::name, "Voice", nullptr);
    if (!panMode.isVoid())
        source.setProperty("panMode", panMode, nullptr);
    return source;
}

} // namespace

TEST(TreeUpgrade, OnlyVersionsOneAndTwoAreUpgraded)
{
    // The two flags separate three outcomes: upgraded from version 1, upgraded from version 2, and
    // left untouched. A case that is not stamped is one whose version is already 3 or is not a
    // version the upgrade knows.
    struct Case
    {
        const char* what;
        juce::var version; // void: no "treeVersion" at all
        bool upgradedFromOne;
        bool stampedThree;
    };
    // XML keeps property values as text, so "1" and "2" must count the same as the ints. The last
    // entries make sure that odd numbers and words are neither mistaken for an old version nor
    // restamped as 3.
    const std::vector<Case> cases{
        {"absent", {}, true, true},
        {"1", 1, true, true},
        {"\"1\" as XML stores it", "1", true, true},
        {"2", 2, false, true},
        {"\"2\" as XML stores it", "2", false, true},
        {"2.0", 2.0, false, true},
        {"3", 3, false, false},
        {"0", 0, false, false},
        {"4", 4, false, false},
        {"-1", -1, false, false},
        {"text", "newest", false, false},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false, false},
        {"huge", 1.0e300, false, false},
    };
    for (const auto& c : cases)
    {
        // "amp" is used because it differs from "wav", the fallback for a missing mode. A result
        // of "amp" therefore proves that the old value was carried over.
        auto source = versionOneSource("amp");
        if (!c.version.isVoid())
            source.setProperty(treeVersion, c.version, nullptr);
        // A ValueTree is a handle to shared data, so a plain assignment would change along with
        // source. The deep copy keeps the state from before the upgrade.
        const auto before = source.createCopy();

        upgradeTree(source);

        if (!c.stampedThree)
        {
            // Compared as text: a NaN is not equal to itself.
            EXPECT_EQ(source.toXmlString(), before.toXmlString()) << c.what;
            continue;
        }
        // The stamp is an int even where the version came in as the text "2" or the double 2.0.
        EXPECT_TRUE(source[treeVersion].isInt()) << c.what;
        EXPECT_EQ(static_cast<int>(source[treeVersion]), 3) << c.what;
        // panMode is consumed by the step from 1 to 2. A tree that already says version 2 skips
        // that step, so a panMode found there stays and no spatialPanMode is made from it.
        EXPECT_EQ(source.hasProperty("panMode"), !c.upgradedFromOne) << c.what;
        EXPECT_EQ(source[ids::SOURCE::spatialPanMode], c.upgradedFromOne ? juce::var("amp") : juce::var())
            << c.what;
    }
}

TEST(TreeUpgrade, SourcesSplitTheirPanModeAndGetNearGain)
{
    struct Case
    {
        juce::var panMode; // void: no "panMode"
        const char* spatial;
        const char* performer;
    };
    // Exactly "amp" gives the pair amp and minDelay. Anything else gives wav and precedence: a
    // missing mode, an empty text, a number, and also "Amp", since the match is case-sensitive.
    for (const auto& c : std::vector<Case>{{{}, "wav", "precedence"},
                                           {"wav", "wav", "precedence"},
                                           {"amp", "amp", "minDelay"},
                                           {"Amp", "wav", "precedence"},
                                           {"", "wav", "precedence"},
                                           {7, "wav", "precedence"}})
    {
        auto source = versionOneSource(c.panMode);
        // Whatever a version-1 source already carries is overwritten.
        source.setProperty(ids::SOURCE::spatialPanMode, "amp", nullptr);
        // With -6 already there, the 0.0 checked below can only come from the upgrade writing it,
        // not from a missing property reading as zero.
        source.setProperty(ids::SOURCE::nearGain_db, -6.0, nullptr);

        upgradeTree(source);

        const auto what = c.panMode.toString();
        EXPECT_EQ(source[ids::SOURCE::spatialPanMode].toString(), c.spatial) << what;
        EXPECT_EQ(source[ids::SOURCE::performerPanMode].toString(), c.performer) << what;
        // The kind is checked apart from the value, because an int 0 would pass the cast to double
        // just as well.
        EXPECT_TRUE(source[ids::SOURCE::nearGain_db].isDouble()) << what;
        EXPECT_EQ(static_cast<double>(source[ids::SOURCE::nearGain_db]), 0.0) << what;
        EXPECT_FALSE(source.hasProperty("panMode")) << what;
        EXPECT_EQ(source[ids::SOURCE::name], juce::var("Voice")) << what;
        EXPECT_EQ(static_cast<int>(source[treeVersion]), 3) << what;
    }
}

TEST(TreeUpgrade, SourcesCollectionNumbersSourcesWithoutOscIdByPosition)
{
    juce::ValueTree sources(types::_special::UUID_COLLECTION);
    sources.setProperty(ids::_special::id, selvane::vt::collections::SOURCES, nullptr);
    // The second and fourth sources lack an id. Positions count from 1, so they get 2 and 4, while
    // the stored 9 and 1 stay: 9, void, 1, void becomes 9, 2, 1, 4.
    for (const juce::var& oscId : {juce::var(9), juce::var(), juce::var(1), juce::var()})
    {
        juce::ValueTree source(types::SOURCE);
        if (!oscId.isVoid())
            source.setProperty(ids::SOURCE::oscId, oscId, nullptr);
        sources.appendChild(source, nullptr);
    }

    upgradeTree(sources);

    std::vector<juce::var> oscIds;
    // A source that was given no id would appear here as a void var and fail the comparison.
    for (const auto& source : sources)
        oscIds.push_back(source[ids::SOURCE::oscId]);
    EXPECT_EQ(oscIds, (std::vector<juce::var>{9, 2, 1, 4}));
    EXPECT_EQ(static_cast<int>(sources[treeVersion]), 3);
    // Only the collection's own step ran: its sources are upgraded when a walk reaches them.
    EXPECT_FALSE(sources.getChild(1).hasProperty(treeVersion));
    EXPECT_FALSE(sources.getChild(1).hasProperty(ids::SOURCE::spatialPanMode));

    // Other collections, and a sources collection already at version 2, keep their items as they are.
    for (const auto& [type, id, version] :
         {std::tuple{types::_special::UUID_COLLECTION, "LOUDSPEAKERS", juce::var()},
          std::tuple{types::_special::INDEXED_COLLECTION, "SOURCES", juce::var()},
          std::tuple{types::_special::UUID_COLLECTION, "SOURCES", juce::var(2)}})
    {
        // Each of the three entries misses one condition for numbering: the first has another id,
        // the second is an indexed collection, and the third is past version 1. The collection is
        // still stamped with 3 in each case.
        juce::ValueTree collection(type);
        collection.setProperty(ids::_special::id, id, nullptr);
        if (!version.isVoid())
            collection.setProperty(treeVersion, version, nullptr);
        collection.appendChild(juce::ValueTree(types::SOURCE), nullptr);
        upgradeTree(collection);
        EXPECT_FALSE(collection.getChild(0).hasProperty(ids::SOURCE::oscId)) << id;
        EXPECT_EQ(static_cast<int>(collection[treeVersion]), 3) << id;
    }
}

TEST(TreeUpgrade, SpatialSystemsRenameEveryFadeAndResetTheirSize)
{
    juce::ValueTree system(types::SPATIAL_SYSTEM);
    system.setProperty(ids::SPATIAL_SYSTEM::name, "Main", nullptr);
    system.setProperty(ids::SPATIAL_SYSTEM::sizeMultiplier, 2.5, nullptr);
    // Every fade gets its own value, from 100 to 117, so a rename that lands on the wrong name is
    // caught. For example speaker-spatial-x-lower-zero holds 101, which must turn up under
    // fade-x-lower-stop. Lower and upper differ here: zero becomes stop on the lower side but
    // start on the upper side.
    for (size_t i = 0; i < fadeRenames.size(); ++i)
        system.setProperty(fadeRenames[i].first, static_cast<int>(i) + 100, nullptr);

    upgradeTree(system);

    for (size_t i = 0; i < fadeRenames.size(); ++i)
    {
        const auto& [oldName, newName] = fadeRenames[i];
        EXPECT_FALSE(system.hasProperty(oldName)) << oldName;
        EXPECT_EQ(system[newName], juce::var(static_cast<int>(i) + 100)) << newName;
    }
    // The stored 2.5 is discarded, not converted: the multiplier starts again at 1.0, as a double.
    EXPECT_TRUE(system[ids::SPATIAL_SYSTEM::sizeMultiplier].isDouble());
    EXPECT_EQ(static_cast<double>(system[ids::SPATIAL_SYSTEM::sizeMultiplier]), 1.0);
    EXPECT_EQ(system[ids::SPATIAL_SYSTEM::name], juce::var("Main"));
    EXPECT_EQ(static_cast<int>(system[treeVersion]), 3);
    // name, sizeMultiplier, 18 fades, treeVersion: nothing else was added.
    EXPECT_EQ(system.getNumProperties(), 21);
}

TEST(TreeUpgrade, AFadeWithoutItsOldNameIsLeftAlone)
{
    juce::ValueTree system(types::SPATIAL_SYSTEM);
    system.setProperty("fade-x-lower-stop", 4.0, nullptr); // its old name is absent
    // Both names are present for this fade, so the value 5 must be replaced by the 6 held under
    // the old name.
    system.setProperty("fade-y-upper-start", 5.0, nullptr);
    system.setProperty("speaker-spatial-y-upper-zero", 6.0, nullptr); // the old name wins

    upgradeTree(system);

    EXPECT_EQ(system["fade-x-lower-stop"], juce::var(4.0));
    EXPECT_EQ(system["fade-y-upper-start"], juce::var(6.0));
    // Neither name was present for this fade, and the upgrade must not invent a property for it.
    EXPECT_FALSE(system.hasProperty("fade-x-lower-start"));
    EXPECT_FALSE(system.hasProperty("speaker-spatial-y-upper-zero"));
}

TEST(TreeUpgrade, OtherTypesOnlyGetTheirVersion)
{
    // A performer system with the old spatial names is no spatial system: nothing is renamed.
    juce::ValueTree performer(types::PERFORMER_SYSTEM);
    performer.setProperty("speaker-spatial-x-lower-zero", 1.0, nullptr);
    // panMode means something to the upgrade on a source alone, so here it must survive unchanged.
    performer.setProperty("panMode", "amp", nullptr);
    juce::ValueTree channel(types::INPUT_CHANNEL);
    channel.setProperty(ids::INPUT_CHANNEL::name, "Kick", nullptr);
    channel.appendChild(juce::ValueTree(types::SOURCE), nullptr);

    // The loop variable is a copy of the handle, not of the data, so upgradeTree changes the tree
    // built above.
    for (auto tree : {performer, channel})
    {
        // The expected tree is copied before the upgrade and differs by the version alone.
        // isEquivalentTo compares children too, so this also proves that the source inside the
        // channel was not touched.
        auto expected = tree.createCopy();
        expected.setProperty(treeVersion, 3, nullptr);
        upgradeTree(tree);
        EXPECT_TRUE(tree.isEquivalentTo(expected)) << tree.toXmlString();
    }

    juce::ValueTree invalid;
    upgradeTree(invalid); // nothing to upgrade, and no write to a tree that is not there
    EXPECT_FALSE(invalid.isValid());
}

TEST(TreeUpgrade, TheTwoStepsStampTheirVersions)
{
    juce::ValueTree source(types::SOURCE);
    // Called directly, without upgradeTree choosing the steps, so the tree stops at version 2 and
    // the result of the first step can be seen by itself.
    selvane::vt::upgradeTreeToVersion2(source);
    EXPECT_EQ(source[treeVersion], juce::var(2));
    EXPECT_EQ(source[ids::SOURCE::spatialPanMode], juce::var("wav"));

    juce::ValueTree point(types::POINT);
    point.setProperty(treeVersion, 1, nullptr);
    selvane::vt::upgradeTreeToVersion3(point);
    EXPECT_EQ(point[treeVersion], juce::var(3));
    // The version was already present and is overwritten, so the count stays at one; a second
    // property would mean that the step added something to a point.
    EXPECT_EQ(point.getNumProperties(), 1);
}

// The venue bridge through the page's calls: boundaries and layers, the venue documents,
// announcements of every venue change, the protected stage, and calls that must change nothing.

#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/VenueBridgeRig.h"
#include "bridge/venue/VenueInterface.h"
#include "bridge/venue/VenueModelInterface.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{
// Unlike the systems fixture, this one has just the venue bridge; a test that needs other bridges
// builds them on the same manager. The members are declared in the order in which they depend on
// each other.
class VenueBridge : public ::testing::Test
{
protected:
    VenueBridge()
    {
        // Opened before the counter is attached, so the opening itself is not counted.
        rig.manager->openNewShow();
        bridge.addListener(&announcements);
        announcements.clear();
    }
    // The counter is destroyed before the bridge, so it has to be detached here.
    ~VenueBridge() override { bridge.removeListener(&announcements); }

    vt::VenueReader venue() { return rig.manager->getShow().getVenueReader(); }
    vt::VenueLayersReader layers() { return venue().getVenueLayers(); }
    juce::var layersState()
    {
        return juce::JSON::parse(juce::String(documentText(bridge.getVenueLayersState())));
    }

    ManagerRig rig;
    VenueInterface bridge{*rig.manager};
    BridgeHarness harness{bridge};
    AnnouncementCounter announcements;
};

// Reads the stored position text, such as "2.5 0", straight from the tree. Comparing the lists
// checks the values and the order of the points at once.
juce::StringArray pointTexts(const vt::VenueLayerReader& layer)
{
    juce::StringArray texts;
    for (const auto point : layer.getPoints())
        texts.add(point.getValueTree()[ids::POINT::position].toString());
    return texts;
}
} // namespace

TEST_F(VenueBridge, RegistersItsSevenFunctionsInOrder)
{
    EXPECT_EQ(harness.names(),
              juce::StringArray({"setVenueBoundaries", "addVenueLayer", "setVenueLayerPosition",
                                 "setVenueLayerRotation", "setVenueLayerPoints", "setVenueLayerName",
                                 "removeVenueLayer"}));
    EXPECT_EQ(harness.call("addVenueLayer", "[\"audience\"]"), CallOutcome::noAnswer());
}

TEST_F(VenueBridge, ANewLayerComesAfterTheStageWithItsDefaultsAndOneAnnouncement)
{
    ASSERT_EQ(layers().size(), 1);
    harness.call("addVenueLayer", "[\"surface\"]");
    // The layer arrives with its four points as one change, not one announcement per point.
    EXPECT_EQ(announcements.count(), 1);
    EXPECT_EQ(announcements.heard.front(), VenueInterface::dataSetName);

    const auto layer = layersState()["layers"][1];
    EXPECT_EQ(layer["name"].toString(), "Audience Zone");
    EXPECT_EQ(layer["colour"].toString(), "ffff0000");
    EXPECT_EQ(layer["type"].toString(), "surface");
    EXPECT_EQ(memberNames(layer),
              (std::vector<std::string>{"name", "uuid", "colour", "type", "position", "rotation", "points"}));
    // The default outline is a 2 by 2 square centred on the origin, starting at the corner (-1,
    // -1).
    EXPECT_EQ(juce::JSON::toString(layer["points"], true),
              "[[-1.0, -1.0], [1.0, -1.0], [1.0, 1.0], [-1.0, 1.0]]");
    EXPECT_EQ(juce::JSON::toString(layer["rotation"], true),
              "{\"w\": 1.0, \"x\": 0.0, \"y\": 0.0, \"z\": 0.0}");

    // Kinds must match in case: "stage" and "audience" are accepted elsewhere in these tests,
    // "Stage" and "Audience" are not. The size stays at 2, the stage and the surface layer.
    for (const auto* refused : {"Stage", "", "Audience"})
        harness.call("addVenueLayer", "[" + juce::JSON::toString(juce::String(refused)) + "]");
    harness.call("addVenueLayer", "[]");
    harness.call("addVenueLayer", "[2]");
    EXPECT_EQ(layers().size(), 2);
}

TEST_F(VenueBridge, TheStageCannotBeRemovedOrRenamedOtherLayersCan)
{
    // Gives three layers: the show's stage at 0, the audience layer at 1 and a second layer of the
    // stage kind at 2.
    harness.call("addVenueLayer", "[\"audience\"]");
    harness.call("addVenueLayer", "[\"stage\"]");
    announcements.clear();

    // The protection goes with the layer at index 0, and a refused call is not announced.
    harness.call("setVenueLayerName", "[0, \"Pit\"]");
    harness.call("removeVenueLayer", "[0]");
    EXPECT_EQ(layers()[0].getName(), "Stage");
    EXPECT_EQ(layers().size(), 3);
    EXPECT_EQ(announcements.count(), 0);

    // A second stage layer is no stage to the page: it can go.
    harness.call("setVenueLayerName", "[1.7, \"Balcony\"]");
    // A fractional index is cut to its whole part, so 1.7 names layer 1.
    EXPECT_EQ(layers()[1].getName(), "Balcony");
    harness.call("removeVenueLayer", "[2]");
    EXPECT_EQ(layers().size(), 2);
    // An index given as text is accepted too: "1" names the audience layer, leaving the stage
    // alone.
    harness.call("removeVenueLayer", "[\"1\"]");
    EXPECT_EQ(layers().size(), 1);
    // One rename and two removals; the refused calls before the last clear added nothing.
    EXPECT_EQ(announcements.count(), 3);
}

TEST_F(VenueBridge, OutlinesNeedThreePointsAndKeepTheirOrder)
{
    harness.call("addVenueLayer", "[\"audience\"]");
    const auto before = pointTexts(layers()[1]);

    // Too few points, a point with one coordinate, a point that is no list, no list at all, a
    // missing list, and indexes on both sides of the valid 0 and 1. Each must leave the old
    // outline whole, not partly replaced.
    for (const auto* refused :
         {"[1, [[0, 0], [1, 1]]]", "[1, [[0, 0], [1, 1], [2]]]", "[1, [[0, 0], [1, 1], 5]]", "[1, 7]", "[1]",
          "[5, [[0, 0], [1, 0], [1, 1]]]", "[-1, [[0, 0], [1, 0], [1, 1]]]"})
    {
        harness.call("setVenueLayerPoints", refused);
        EXPECT_EQ(pointTexts(layers()[1]), before) << refused;
    }

    const auto oldUuid = layers()[1].getPoints()[0].getUuid();
    harness.call("setVenueLayerPoints", "[1, [[0, 0], [2.5, 0, 9], [1, 3]]]");
    // The third coordinate of the second point, 9, is dropped, because outline points are flat.
    EXPECT_EQ(pointTexts(layers()[1]), juce::StringArray({"0 0", "2.5 0", "1 3"}));
    // The points are replaced rather than moved, so a uuid kept from before the call no longer
    // matches the first point.
    EXPECT_NE(layers()[1].getPoints()[0].getUuid(), oldUuid);
    EXPECT_EQ(juce::JSON::toString(layersState()["layers"][1]["points"], true),
              "[[0.0, 0.0], [2.5, 0.0], [1.0, 3.0]]");
}

TEST_F(VenueBridge, PositionsRotationsAndBoundariesAreStoredAsGiven)
{
    // -0.5 is cut to 0 and so names the stage, whereas -1 is refused as an index in the other
    // tests.
    harness.call("setVenueLayerPosition", "[-0.5, 1, 2, 3]");
    // After the index come w, x, y and z. The quaternion has length 2 and is stored without being
    // normalised.
    harness.call("setVenueLayerRotation", "[0, 2, 0, 0, 0]");
    EXPECT_EQ(layers()[0].getPosition(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(layers()[0].getRotation(), Quaternion(2.0f, 0.0f, 0.0f, 0.0f));

    // In turn: no layer at index 1, a missing coordinate, and 1e300, which is beyond the range of
    // a float.
    for (const auto* refused : {"[1, 1, 2, 3]", "[0, 1, 2]", "[0, 1, 2, 1e300]"})
        harness.call("setVenueLayerPosition", refused);
    harness.call("setVenueLayerRotation", "[0, 1, 0, 0]");
    EXPECT_EQ(layers()[0].getPosition(), Vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(layers()[0].getRotation(), Quaternion(2.0f, 0.0f, 0.0f, 0.0f));

    announcements.clear();
    // The three minimums come first, then the three maximums: x runs from 10 to -10, y and z from
    // 0 to 5. A minimum above its maximum is kept as given. Each of the six values is a change of
    // its own, hence six announcements.
    harness.call("setVenueBoundaries", "[10, 0, 0, -10, 5, 5]");
    EXPECT_EQ(announcements.count(), 6);
    EXPECT_EQ(documentText(bridge.getBoundariesState()),
              R"({"x":{"min":10.0,"max":-10.0},"y":{"min":0.0,"max":5.0},"z":{"min":0.0,"max":5.0}})");
    EXPECT_EQ(
        documentText(bridge.getVenueTopLevelState()),
        R"({"boundaries":{"x":{"min":10.0,"max":-10.0},"y":{"min":0.0,"max":5.0},"z":{"min":0.0,"max":5.0}}})");

    announcements.clear();
    // Writing the values already stored changes nothing and is not announced; five values instead
    // of six are refused as a whole.
    harness.call("setVenueBoundaries", "[10, 0, 0, -10, 5, 5]");
    harness.call("setVenueBoundaries", "[1, 2, 3, 4, 5]");
    EXPECT_EQ(announcements.count(), 0);
}

TEST_F(VenueBridge, NamesTakeAnyTextAndIndexesOutsideChangeNothing)
{
    harness.call("addVenueLayer", "[\"audience\"]");
    for (const auto* refused : {"[-1, \"A\"]", "[2, \"A\"]", "[1]", "[]"})
        harness.call("setVenueLayerName", refused);
    EXPECT_EQ(layers()[1].getName(), "Audience Zone");
    // An empty name is valid and replaces the old one, and an argument beyond the name is ignored.
    harness.call("setVenueLayerName", "[1, \"\", \"ignored\"]");
    EXPECT_EQ(layers()[1].getName(), "");
    // 1e30 is far beyond any layer index and must be refused, not turned into some index that
    // happens to exist.
    harness.call("removeVenueLayer", "[1e30]");
    harness.call("removeVenueLayer", "[]");
    EXPECT_EQ(layers().size(), 2);
}

TEST_F(VenueBridge, EveryChangeBelowTheVenueIsAnnounced)
{
    // These bridges share the manager, but the counter listens to the venue bridge alone. What it
    // hears therefore shows that the venue bridge notices changes made by others.
    LoudspeakersInterface loudspeakers(*rig.manager);
    VenueModelInterface model(*rig.manager);
    BridgeHarness speakers(loudspeakers);
    BridgeHarness models(model);

    speakers.call("addLoudspeaker");
    EXPECT_EQ(announcements.count(), 1);
    // Written straight to the tree, with no bridge call involved, and still announced.
    venue().getSystems().getPerformerSystems()[0].setName("Main", nullptr);
    EXPECT_EQ(announcements.count(), 2);
    models.call("setVenueModelScale", "[2, 1, 1]");
    EXPECT_EQ(announcements.count(), 3);

    // Outside the VENUE tree: nothing.
    rig.manager->getShow().getShowReader().setName("Elsewhere", nullptr);
    EXPECT_EQ(announcements.count(), 3);
}

TEST_F(VenueBridge, BetweenShowsALayerGoesToAThrowawayVenue)
{
    closeWithoutSaving(rig);
    EXPECT_EQ(announcements.count(), 1); // closed
    announcements.clear();

    harness.call("addVenueLayer", "[\"audience\"]");
    // The throwaway venue has a stage of its own, so the added layer makes 2. It is kept between
    // calls: the document and the bridge's reader both show it.
    EXPECT_EQ(layersState()["layers"].size(), 2);
    EXPECT_EQ(bridge.getVenueReader().getVenueLayers().size(), 2);
    EXPECT_EQ(announcements.count(), 0);

    openNewShowWithoutSaving(rig);
    // Just one announcement, since no show was open that had to be closed first.
    EXPECT_EQ(announcements.count(), 1);
    // The layer added between the shows is gone; the new show starts with its stage alone.
    EXPECT_EQ(layersState()["layers"].size(), 1);

    // Replacing the show announces twice: closed, then opened.
    announcements.clear();
    openNewShowWithoutSaving(rig);
    EXPECT_EQ(announcements.count(), 2);
}

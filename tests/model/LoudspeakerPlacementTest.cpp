// New loudspeakers: the default record and the aim point of a loudspeaker placed by angles, in
// single precision.

#include "model/venue/LoudspeakerPlacement.h"
#include "model/venue/VenueTrees.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::vt;
using namespace selvane::vt::venue;

TEST(LoudspeakerPlacement, AimPointsInSinglePrecision)
{
    // Horizontal 90 points along +x, one unit away from the position. The rounding remainder of
    // about 4e-8 in y disappears when added to 2 in single precision, so the result can be
    // compared exactly.
    EXPECT_EQ(aimPointFor({1.0f, 2.0f, 3.0f}, 90.0f, 0.0f), Vec3(2.0f, 2.0f, 3.0f));

    // The elevation of 30 degrees gives z = sin 30 = 0.5 and leaves cos 30 = 0.8660254 in the
    // horizontal plane. At 45 degrees that is split evenly: 0.8660254 * 0.7071068 = 0.6123724,
    // with y negative because 0 degrees looks along -y.
    const auto diagonal = aimPointFor({}, 45.0f, 30.0f);
    EXPECT_NEAR(diagonal.x, 0.6123724f, 1e-6);
    EXPECT_NEAR(diagonal.y, -0.6123724f, 1e-6);
    EXPECT_NEAR(diagonal.z, 0.5f, 1e-6);

    // pi/180 as a float leaves horizontal 0 a hair off the -y axis.
    const auto ahead = aimPointFor({}, 0.0f, 0.0f);
    EXPECT_EQ(ahead.y, -1.0f);
    EXPECT_EQ(ahead.z, 0.0f);
    // The tolerance is far smaller than the value itself, so a computation in double precision or
    // one that returns a plain 0 would fail here.
    EXPECT_NEAR(ahead.x, -0.00000004371139f, 1e-12);
    EXPECT_NE(ahead.x, 0.0f);

    struct Row
    {
        float horizontal;
        float vertical;
        Vec3 direction;
    };
    // At vertical 90 nothing is left for x and y, whatever the horizontal angle. The tolerance
    // absorbs the small remainders of sine and cosine.
    for (const auto& row : {Row{180.0f, 0.0f, {0.0f, 1.0f, 0.0f}}, Row{270.0f, 0.0f, {-1.0f, 0.0f, 0.0f}},
                            Row{0.0f, 90.0f, {0.0f, 0.0f, 1.0f}}})
    {
        const auto aim = aimPointFor({}, row.horizontal, row.vertical);
        EXPECT_NEAR(aim.x, row.direction.x, 1e-6) << row.horizontal << "/" << row.vertical;
        EXPECT_NEAR(aim.y, row.direction.y, 1e-6) << row.horizontal << "/" << row.vertical;
        EXPECT_NEAR(aim.z, row.direction.z, 1e-6) << row.horizontal << "/" << row.vertical;
    }
}

TEST(LoudspeakerPlacement, ADefaultLoudspeakerHasTheRecordDefaultsInTheTypesPropertyOrder)
{
    LoudspeakersReader loudspeakers;
    const auto first = makeDefaultLoudspeaker();
    const auto speaker = loudspeakers.addLoudspeaker(first);
    // Each call makes a new UUID, so two default loudspeakers can be told apart in one collection.
    EXPECT_NE(makeDefaultLoudspeaker().uuid, first.uuid);

    const auto tree = speaker.getValueTree();
    juce::StringArray names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.add(tree.getPropertyName(i).toString());
    // Setting a property that exists keeps its place, and a new one is appended. That is why the
    // UUID and the two systems come after the defaults of the type.
    EXPECT_EQ(
        names.joinIntoString(","),
        "treeVersion,x,y,z,name,num,colour,group,status,layer,icon,size,type,horizontalDispersion,"
        "verticalDispersion,order,xRef,yRef,zRef,outputChannel,delay_ms,gain_dB,immersivePerformerGainOffset,"
        "immersivePerformerDelayOffset,immersiveSpatialGainOffset,immersiveSpatialDelayOffset,rezerered-"
        "status,"
        "rezerered-gainOffset,rezerered-delayOffset,rezerered-height,tvl-status,tvl-gainOffset,"
        "tvl-delayOffset,uuid,immersivePerformerSystem,immersiveSpatialSystem");

    EXPECT_EQ(tree["name"].toString(), "");
    EXPECT_EQ(static_cast<int>(tree["num"]), 1);
    EXPECT_EQ(tree["group"].toString(), "Default");
    EXPECT_EQ(tree["layer"].toString(), "Default");
    // Differs from the "#FF0000" a bare tree starts with, as does the icon "wall" from "custom":
    // the values of the record replace those of the type.
    EXPECT_EQ(tree["colour"].toString(), "#7FFFD4");
    EXPECT_EQ(tree["status"].toString(), "enabled");
    EXPECT_EQ(tree["icon"].toString(), "wall");
    EXPECT_EQ(tree["size"].toString(), "medium");
    EXPECT_EQ(tree["type"].toString(), "point");
    EXPECT_EQ(tree["order"].toString(), "1");
    EXPECT_EQ(static_cast<int>(tree["outputChannel"]), -1);
    EXPECT_EQ(static_cast<int>(tree["rezerered-height"]), 1);
    EXPECT_EQ(tree["rezerered-status"].toString(), "disabled");
    EXPECT_EQ(tree["tvl-status"].toString(), "disabled");
    // The names above show that both systems are present, so void here means stored without a
    // value.
    EXPECT_TRUE(tree["immersivePerformerSystem"].isVoid());
    EXPECT_TRUE(tree["immersiveSpatialSystem"].isVoid());
    EXPECT_EQ(tree["uuid"].toString(), first.uuid.toString());
}

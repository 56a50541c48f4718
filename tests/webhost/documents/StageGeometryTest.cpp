// Where the sources document reports performer sources: on the outline of the first stage layer,
// flattened onto the horizontal plane, with their own height; spatial sources never move.

#include "webhost/documents/StageGeometry.h"

#include "model/immersive/SourcesReader.h"
#include "model/venue/VenueReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace selvane
{
namespace
{

// Side 2 about the layer's own origin, walked counter-clockwise with y up and not closed: the
// first corner isn't repeated at the end.
const std::vector<vt::Point2D> square{{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};

// Takes the points by value, so the shared square keeps its order while the copy runs clockwise.
std::vector<vt::Point2D> reversed(std::vector<vt::Point2D> points)
{
    std::reverse(points.begin(), points.end());
    return points;
}

/** 60 degrees about the x axis: the layer's y shrinks to half in the horizontal plane. */
const Quaternion tiltedAboutX{0.8660254f, 0.5f, 0.0f, 0.0f};

struct StageCase
{
    // Printed with a failed expectation, since the cases share one loop and the line number alone
    // wouldn't tell them apart.
    const char* what;
    Polygon stage;
    Vec3 point;
    Vec3 expected;
};

TEST(StageGeometry, ClosestPointInPolygonCoversEveryShapeOfStage)
{
    const Vec3 origin{10.0f, 0.0f, 5.0f};
    // Each stage is position, rotation, points. A layer point is rotated, moved by the position
    // and stripped of its height: (2, 3) on a layer at (1, 1, 9) lands at (3, 4), and the 9 never
    // shows up. The square at x = 10 spans x 9 to 11 and y -1 to 1, so (13, 4) ends at the corner
    // (11, 1). A rotation of length 2 isn't normalised and scales by its squared length, so the
    // edge moves from 1 to 4.
    const std::vector<StageCase> cases{
        {"no points: as stored", {}, {30.0f, -4.0f, 2.0f}, {30.0f, -4.0f, 2.0f}},
        {"one point: at that point, placed by the layer",
         {{1.0f, 1.0f, 9.0f}, {}, {{2.0f, 3.0f}}},
         {-7.0f, 8.0f, 2.0f},
         {3.0f, 4.0f, 2.0f}},
        {"two points: on the segment",
         {{}, {}, {{0.0f, 0.0f}, {4.0f, 0.0f}}},
         {2.0f, 5.0f, 1.0f},
         {2.0f, 0.0f, 1.0f}},
        {"two points: beyond an end, at that end",
         {{}, {}, {{0.0f, 0.0f}, {4.0f, 0.0f}}},
         {-3.0f, 1.0f, 1.0f},
         {0.0f, 0.0f, 1.0f}},
        {"square: inside, as stored", {origin, {}, square}, {10.5f, 0.5f, 3.0f}, {10.5f, 0.5f, 3.0f}},
        {"square: outside an edge, on it with own z",
         {origin, {}, square},
         {13.0f, 0.0f, 7.0f},
         {11.0f, 0.0f, 7.0f}},
        {"square: outside a corner, at the corner",
         {origin, {}, square},
         {13.0f, 4.0f, -2.0f},
         {11.0f, 1.0f, -2.0f}},
        {"square reversed: inside, as stored",
         {origin, {}, reversed(square)},
         {10.5f, 0.5f, 3.0f},
         {10.5f, 0.5f, 3.0f}},
        {"square reversed: outside, same point",
         {origin, {}, reversed(square)},
         {13.0f, 4.0f, -2.0f},
         {11.0f, 1.0f, -2.0f}},
        {"square: on the outline, where it is",
         {origin, {}, square},
         {11.0f, 0.25f, 0.0f},
         {11.0f, 0.25f, 0.0f}},
        {"tilted 60 degrees about x: flattened to half its depth",
         {{}, tiltedAboutX, square},
         {0.0f, 0.8f, 4.0f},
         {0.0f, 0.5f, 4.0f}},
        {"tilted: inside the shadow, as stored",
         {{}, tiltedAboutX, square},
         {0.0f, 0.4f, 4.0f},
         {0.0f, 0.4f, 4.0f}},
        {"rotation used as stored: length 2 scales by 4",
         {{}, {2.0f, 0.0f, 0.0f, 0.0f}, square},
         {6.0f, 0.0f, 1.0f},
         {4.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases)
    {
        const auto result = closestPointInPolygon(c.stage, c.point);
        EXPECT_NEAR(result.x, c.expected.x, 1e-5f) << c.what;
        EXPECT_NEAR(result.y, c.expected.y, 1e-5f) << c.what;
        // Compared exactly, unlike x and y: the height is the source's own and must not pass
        // through the rotation or projection arithmetic.
        EXPECT_EQ(result.z, c.expected.z) << c.what;
    }
}

TEST(StageGeometry, InsideTestAgreesForBothVertexOrdersAndRefusesWhatIsNoPoint)
{
    const Polygon forward{{}, {}, square};
    const Polygon backward{{}, {}, reversed(square)};
    // Two points inside, then three outside, the last only 0.01 past an edge. Agreement alone
    // would also hold for a test that gave one constant answer, so the expectations after the loop
    // pin down the real values.
    for (const vt::Point2D point :
         {vt::Point2D{0.0f, 0.0f}, vt::Point2D{0.9f, -0.9f}, vt::Point2D{1.5f, 0.0f},
          vt::Point2D{-3.0f, 7.0f}, vt::Point2D{0.0f, 1.01f}})
        EXPECT_EQ(pointInPolygon(forward, point), pointInPolygon(backward, point))
            << point.x << " " << point.y;
    EXPECT_TRUE(pointInPolygon(forward, {0.0f, 0.0f}));
    EXPECT_FALSE(pointInPolygon(forward, {1.5f, 0.0f}));
    EXPECT_FALSE(pointInPolygon(forward, {std::nanf(""), 0.0f}));
    // Two points enclose no area, so even the middle of their segment counts as outside.
    EXPECT_FALSE(pointInPolygon({{}, {}, {{0.0f, 0.0f}, {1.0f, 0.0f}}}, {0.5f, 0.0f}));
}

TEST(StageGeometry, ADegenerateSegmentGivesItsStart)
{
    // The ends lie about 0.00001 apart. An ordinary projection would divide by a squared length
    // near 1e-10, get a factor of about 300000, clamp it to 1 and return the far end; the start is
    // expected instead.
    const auto c = closestPointOnSegment({1.0f, 2.0f}, {1.0f, 2.00001f}, {5.0f, 5.0f});
    EXPECT_EQ(c, vt::Point2D(1.0f, 2.0f));
}

// All layers get the same outline, so a test tells them apart by kind and position. The returned
// reader lets the caller overwrite stored properties afterwards.
vt::VenueLayerReader addLayer(vt::VenueLayersReader& layers, VenueLayerKind kind, Vec3 position)
{
    vt::dtos::venue::VenueLayerDto dto;
    dto.uuid = juce::Uuid();
    dto.type = kind;
    dto.position = position;
    dto.points = square;
    return layers.add(dto);
}

TEST(StageGeometry, OnlyTheFirstStageLayerCountsAndAnUnknownTypeIsNone)
{
    vt::VenueReader venue;
    auto layers = venue.getVenueLayers();
    layers.removeAt(0); // the default stage
    EXPECT_FALSE(findStagePolygon(layers).has_value());

    auto odd = addLayer(layers, VenueLayerKind::stage, {50.0f, 0.0f, 0.0f});
    // Written straight into the tree because the enum can't express an unknown type. The layer
    // stands before the real stages, so if its type were read as a stage, x = 50 would come back
    // instead of 30.
    odd.getValueTree().setProperty(ids::VENUELAYER::type, "balcony", nullptr);
    addLayer(layers, VenueLayerKind::audience, {20.0f, 0.0f, 0.0f});
    addLayer(layers, VenueLayerKind::stage, {30.0f, 1.0f, 2.0f});
    // A second valid stage: it must lose to the one at x = 30, which comes earlier in the list.
    addLayer(layers, VenueLayerKind::stage, {40.0f, 0.0f, 0.0f});

    const auto stage = findStagePolygon(layers);
    ASSERT_TRUE(stage.has_value());
    EXPECT_EQ(stage->position, Vec3(30.0f, 1.0f, 2.0f));
    EXPECT_EQ(stage->points, square);
}

// All three sources start at the same place, 4 beyond the square's right edge, so differing
// results can only come from their type. The performer is pulled to x = 1 and keeps its height of
// 3; the unknown type is treated like a spatial source and stays.
TEST(StageGeometry, PerformersAreKeptOnStageAndSpatialSourcesNever)
{
    vt::immersive::SourcesReader sources;
    auto performer = sources.addSourceWithPosition({5.0f, 0.0f, 3.0f});
    performer.setType(SourceKind::performer, nullptr);
    auto spatial = sources.addSourceWithPosition({5.0f, 0.0f, 3.0f});
    spatial.setType(SourceKind::spatial, nullptr);
    auto unknown = sources.addSourceWithPosition({5.0f, 0.0f, 3.0f});
    unknown.getValueTree().setProperty(ids::SOURCE::type, "dancer", nullptr);

    const Polygon stage{{}, {}, square};
    EXPECT_EQ(getPositionInsideStage(performer, stage), Vec3(1.0f, 0.0f, 3.0f));
    EXPECT_EQ(getPositionInsideStage(spatial, stage), Vec3(5.0f, 0.0f, 3.0f));
    EXPECT_EQ(getPositionInsideStage(unknown, stage), Vec3(5.0f, 0.0f, 3.0f));
    // A stage without points has no outline to move to, so even a performer keeps its stored
    // position.
    EXPECT_EQ(getPositionInsideStage(performer, Polygon{}), Vec3(5.0f, 0.0f, 3.0f));
}

} // namespace
} // namespace selvane

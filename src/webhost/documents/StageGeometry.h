#pragma once

// The stage as the sources document sees it: the outline of the first venue layer of type
// "stage", flattened onto the horizontal plane, and the point of that outline nearest to a
// performer source that stands outside it. Everything is single precision, as the Core computes
// it, so that the page draws a performer where the Core places it.

#include "common/geometry/Geometry.h"
#include "model/immersive/SourceReader.h"
#include "model/venue/VenueLayerReaders.h"

#include <optional>
#include <vector>

namespace selvane
{

/** A planar outline placed in the venue. The outline runs from each point to the next and from
    the last back to the first. A default polygon (no points) stands for a venue without a stage. */
struct Polygon
{
    Vec3 position;
    /** Used as stored, not normalised. */
    Quaternion rotation;
    std::vector<vt::Point2D> points;
};

/** The layer's placement and points as stored; an unreadable position, rotation or point reads
    as (0, 0, 0), the identity or (0, 0), and a layer without POINTS has no points. */
Polygon getPolygon(const vt::VenueLayerReader& layer);

/** The polygon of the first layer whose stored type is "stage"; nothing when no layer is. A
    layer whose type text is unknown is not a stage. */
std::optional<Polygon> findStagePolygon(const vt::VenueLayersReader& layers);

/** The polygon's shadow in the horizontal plane: position (x, y, 0), no rotation, and each point
    rotated about the position (q v q*, the rotation used as stored) with its height dropped. */
Polygon flattenPolygon(const Polygon& polygon);

/** Winding-angle test on a flattened polygon, for either vertex order; false below three points
    and for anything that is not a number. */
bool pointInPolygon(const Polygon& flattened, vt::Point2D point);

/** The point of segment a-b nearest to p; a when the segment is (nearly) a point. */
vt::Point2D closestPointOnSegment(vt::Point2D a, vt::Point2D b, vt::Point2D p);

/** The point itself when its horizontal position lies inside the flattened polygon; otherwise
    the nearest point of the outline (earlier edge on a tie) with the point's own height. A
    polygon without points gives the point. */
Vec3 closestPointInPolygon(const Polygon& polygon, Vec3 point);

/** Where the page sees the source: a performer source on the stage, every other source at its
    stored position. `stage` is a default polygon when the venue has none. A type text that is
    unknown counts as the default type, spatial. */
Vec3 getPositionInsideStage(const vt::immersive::SourceReader& source, const Polygon& stage);

} // namespace selvane

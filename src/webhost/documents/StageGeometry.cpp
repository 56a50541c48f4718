/*
 * Finds the stage outline among the venue layers and pulls performers standing outside it to its
 * nearest edge. getPositionInsideStage passes a performer to closestPointInPolygon, which flattens
 * the outline, tests the point and, if it is outside, searches the edges. Flattened points are
 * relative to the polygon's position, so a venue point must be shifted by that position before it
 * is compared and shifted back afterwards.
 */
#include "webhost/documents/StageGeometry.h"

#include "model/vt/CollectionReaders.h"

#include <cfloat>
#include <cmath>

namespace selvane
{

Polygon getPolygon(const vt::VenueLayerReader& layer)
{
    Polygon polygon;
    polygon.position = layer.getPosition();
    polygon.rotation = layer.getRotation();
    // A layer from a file or the Core may lack its POINTS: it then has no outline.
    const auto pointsTree = vt::findIndexedCollection(layer.getValueTree(), vt::collections::POINTS);
    if (pointsTree.isValid())
        for (const auto point : vt::PointsReader(pointsTree))
            polygon.points.push_back(point.getPosition());
    return polygon;
}

std::optional<Polygon> findStagePolygon(const vt::VenueLayersReader& layers)
{
    for (const auto layer : layers)
        if (layer.tryGetProperty<VenueLayerKind>(ids::VENUELAYER::type) == VenueLayerKind::stage)
            return getPolygon(layer);
    return std::nullopt;
}

Polygon flattenPolygon(const Polygon& polygon)
{
    Polygon flat;
    flat.position = {polygon.position.x, polygon.position.y, 0.0f};
    flat.points.reserve(polygon.points.size());
    const auto& q = polygon.rotation;
    for (const auto vertex : polygon.points)
    {
        // A quarter turn about z takes (1, 0) to (0, 1). A rotation that is not of unit length
        // also scales the outline by its squared length: length 2 makes it 4 times as large.
        const auto r = q * Quaternion(0.0f, vertex.x, vertex.y, 0.0f) * q.conjugate();
        const Vec3 world = polygon.position + Vec3(r.x, r.y, r.z);
        // Adding the position and taking it off again is not neutral in single precision;
        // simplifying it can change the last digits.
        flat.points.emplace_back(world.x - polygon.position.x, world.y - polygon.position.y);
    }
    return flat;
}

bool pointInPolygon(const Polygon& flattened, vt::Point2D point)
{
    const auto& v = flattened.points;
    const auto n = v.size();
    if (n < 3)
        return false;
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        const vt::Point2D a{v[i].x - point.x, v[i].y - point.y};
        const vt::Point2D b{v[(i + 1) % n].x - point.x, v[(i + 1) % n].y - point.y};
        // Signed angle under which the edge is seen from the point. From the centre of a square
        // the four edges give 90 degrees each, 2 pi in all, or -2 pi in the other vertex order;
        // from outside they cancel to about 0. Pi is the threshold between the two.
        sum += std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
    }
    constexpr float pi = 3.14159274f;
    return std::abs(sum) > pi; // NaN compares false: outside
}

vt::Point2D closestPointOnSegment(vt::Point2D a, vt::Point2D b, vt::Point2D p)
{
    const vt::Point2D ab{b.x - a.x, b.y - a.y};
    const vt::Point2D ap{p.x - a.x, p.y - a.y};
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // Guards the division below against a zero length.
    if (std::abs(len2) < FLT_EPSILON)
        return a;
    // For a = (0, 0), b = (4, 0) and p = (6, 3), t is 24 / 16 = 1.5, clamped to 1, which gives the
    // end point (4, 0).
    float t = (ab.x * ap.x + ab.y * ap.y) / len2;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    return {a.x + t * ab.x, a.y + t * ab.y};
}

Vec3 closestPointInPolygon(const Polygon& polygon, Vec3 point)
{
    const auto flat = flattenPolygon(polygon);
    const vt::Point2D local{point.x - flat.position.x, point.y - flat.position.y};
    if (pointInPolygon(flat, local))
        return point;

    const auto& v = flat.points;
    const auto n = v.size();
    float bestDistance = FLT_MAX;
    std::optional<vt::Point2D> best;
    for (std::size_t i = 0; i < n; ++i)
    {
        const auto c = closestPointOnSegment(v[i], v[(i + 1) % n], local);
        const float dx = local.x - c.x;
        const float dy = local.y - c.y;
        // Squared distance is enough for comparing and saves the root.
        const float distance = dx * dx + dy * dy;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = c;
        }
    }
    // Still empty without points, or when every distance is NaN, since NaN is never less than the
    // best so far.
    if (!best)
        return point;
    return {best->x + flat.position.x, best->y + flat.position.y, point.z};
}

Vec3 getPositionInsideStage(const vt::immersive::SourceReader& source, const Polygon& stage)
{
    const auto position = source.getPosition();
    if (source.tryGet(vt::props::source::type) == SourceKind::performer)
        return closestPointInPolygon(stage, position);
    return position;
}

} // namespace selvane

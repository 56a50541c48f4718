/*
 * Writes the venue's box and its layers as JSON for the page. The two box documents share
 * boundariesObject and differ in whether the box is the root or sits under a key; the layer
 * document collects one writeVenueLayer object per layer, with placement and outline taken from
 * getPolygon. Helpers that build nested values receive the allocator of the document they end up
 * in, because that document owns their memory.
 */
#include "webhost/documents/VenueDocuments.h"

#include "common/log/Log.h"
#include "webhost/documents/ReportOnce.h"
#include "webhost/documents/StageGeometry.h"

namespace selvane
{

namespace
{
using Allocator = web::JsonAllocator;

// Passes 0 as the fallback for a bound that cannot be read. The two bounds are neither compared
// nor swapped, so a stored min above max is written that way.
rapidjson::Value range(const juce::ValueTree& boundaries, const juce::Identifier& min,
                       const juce::Identifier& max, Allocator& allocator)
{
    rapidjson::Value axis(rapidjson::kObjectType);
    axis.AddMember("min", web::jsonNumber(vt::getPropertyAs<float>(boundaries, min, 0.0f)), allocator);
    axis.AddMember("max", web::jsonNumber(vt::getPropertyAs<float>(boundaries, max, 0.0f)), allocator);
    return axis;
}

rapidjson::Value boundariesObject(const juce::ValueTree& boundaries, Allocator& allocator)
{
    namespace b = ids::BOUNDARIES;
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("x", range(boundaries, b::minX, b::maxX, allocator), allocator);
    object.AddMember("y", range(boundaries, b::minY, b::maxY, allocator), allocator);
    object.AddMember("z", range(boundaries, b::minZ, b::maxZ, allocator), allocator);
    return object;
}

rapidjson::Document boundariesDocument(const juce::ValueTree& boundaries)
{
    rapidjson::Document document;
    // Built with this document's allocator, so the memory stays valid once the object has become
    // the root.
    auto object = boundariesObject(boundaries, document.GetAllocator());
    // The cast selects the swap of plain values, which exchanges the root alone and leaves the
    // document's allocator in place.
    static_cast<rapidjson::Value&>(document).Swap(object);
    return document;
}

// Falls through to "unknown" in two cases: the stored text gives no type, or the type has no text
// in the table. The log key holds the layer and the stored text, so a layer given another bad type
// is reported once more.
juce::String layerTypeText(const vt::VenueLayerReader& layer)
{
    if (const auto type = layer.tryGetProperty<VenueLayerKind>(ids::VENUELAYER::type))
        if (const auto text = enumTable<VenueLayerKind>().tryToString(*type))
            return *text;
    const auto uuid = layer.getUuid().toString();
    const auto stored = layer.getValueTree().getProperty(ids::VENUELAYER::type).toString();
    if (documents::isFirstReport("layer " + uuid + " type " + stored))
        LOG_WARNING("venueLayers.json: layer {} has the type \"{}\", which is none of \"surface\", \"stage\" "
                    "and \"audience\"; written as \"unknown\"",
                    uuid, stored);
    return "unknown";
}
} // namespace

juce::String layerColourText(const juce::var& stored)
{
    // The leading "ff" supplies full opacity for a six-digit colour. With eight stored digits it
    // is pushed out, so "#803399FF" keeps its own alpha and gives "803399ff". A zero alpha loses
    // its digits in the output: "#003399FF" gives "3399ff".
    return juce::Colour::fromString("ff" + stored.toString().trimCharactersAtStart("#")).toString();
}

rapidjson::Document writeBoundaries(const vt::BoundariesReader& boundaries)
{
    return boundariesDocument(boundaries.getValueTree());
}

// Takes the child tree directly and then follows the same path as the overload above, so both give
// the same document for the same box.
rapidjson::Document writeBoundaries(const vt::VenueReader& venue)
{
    return boundariesDocument(venue.getChild(vt::types::BOUNDARIES));
}

rapidjson::Document writeVenueTopLevel(const vt::VenueReader& venue)
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    document.AddMember("boundaries", boundariesObject(venue.getChild(vt::types::BOUNDARIES), allocator),
                       allocator);
    return document;
}

rapidjson::Document writeVenueLayers(const vt::VenueLayersReader& layers)
{
    rapidjson::Document document;
    document.SetObject();
    auto& allocator = document.GetAllocator();
    rapidjson::Value array(rapidjson::kArrayType);
    // An invalid collection is not iterated; the document still has its "layers" key, with an
    // empty array.
    if (layers.isValid())
        for (const auto layer : layers)
            array.PushBack(writeVenueLayer(layer, allocator), allocator);
    document.AddMember("layers", array, allocator);
    return document;
}

// The allocator must belong to the document the returned value is added to, and that document must
// outlive the value.
rapidjson::Value writeVenueLayer(const vt::VenueLayerReader& layer, Allocator& allocator)
{
    // This is the outline as stored, not the flattened one used for performers: the points lie in
    // the layer's own plane, and position and rotation are needed to place them in the venue.
    const auto polygon = getPolygon(layer);

    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("name", web::jsonText(layer.getName(), allocator), allocator);
    object.AddMember("uuid", web::jsonText(layer.getUuid().toString(), allocator), allocator);
    // Read as the raw property, since layerColourText does its own conversion from the stored
    // text.
    object.AddMember(
        "colour",
        web::jsonText(layerColourText(layer.getValueTree().getProperty(ids::VENUELAYER::colour)), allocator),
        allocator);
    object.AddMember("type", web::jsonText(layerTypeText(layer), allocator), allocator);

    rapidjson::Value position(rapidjson::kObjectType);
    position.AddMember("x", web::jsonNumber(polygon.position.x), allocator);
    position.AddMember("y", web::jsonNumber(polygon.position.y), allocator);
    position.AddMember("z", web::jsonNumber(polygon.position.z), allocator);
    object.AddMember("position", position, allocator);

    rapidjson::Value rotation(rapidjson::kObjectType);
    rotation.AddMember("w", web::jsonNumber(polygon.rotation.w), allocator);
    rotation.AddMember("x", web::jsonNumber(polygon.rotation.x), allocator);
    rotation.AddMember("y", web::jsonNumber(polygon.rotation.y), allocator);
    rotation.AddMember("z", web::jsonNumber(polygon.rotation.z), allocator);
    object.AddMember("rotation", rotation, allocator);

    rapidjson::Value points(rapidjson::kArrayType);
    points.Reserve(static_cast<rapidjson::SizeType>(polygon.points.size()), allocator);
    // Each point becomes a pair [x, y] without a height, in stored order, which also defines the
    // edges of the outline.
    for (const auto point : polygon.points)
    {
        rapidjson::Value pair(rapidjson::kArrayType);
        pair.PushBack(web::jsonNumber(point.x), allocator);
        pair.PushBack(web::jsonNumber(point.y), allocator);
        points.PushBack(pair, allocator);
    }
    object.AddMember("points", points, allocator);
    return object;
}

} // namespace selvane

/*
 * Converts venue layers and their outline points between trees and structs. Filling a layer writes
 * its own properties and then rebuilds the whole outline, while reading goes through the getters,
 * so their fallbacks apply to the structs as well.
 */
#include "model/venue/VenueLayerReaders.h"

#include "model/venue/StoredValues.h"

namespace selvane::vt
{

void PointReader::setFromDto(const dtos::venue::PointDto& dto)
{
    setUuid(dto.uuid);
    setPosition(dto.position, nullptr);
}

std::vector<dtos::venue::PointDto> PointsReader::toDtos() const
{
    std::vector<dtos::venue::PointDto> dtos;
    dtos.reserve(static_cast<std::size_t>(size()));
    // The point reader returns its uuid as text, so it is converted here.
    for (const auto point : *this)
        dtos.push_back({toUuid(point.getUuid()), point.getPosition()});
    return dtos;
}

juce::Colour VenueLayerReader::getColour() const
{
    return getProperty<juce::Colour>(ids::VENUELAYER::colour, juce::Colours::white);
}

VenueLayerKind VenueLayerReader::getType() const
{
    return venue::readEnum(*this, ids::VENUELAYER::type, VenueLayerKind::surface);
}

// Clears first, then inserts at 0, 1, 2 and so on, which keeps the outline order. Point uuids held
// from before the call no longer match any point.
void VenueLayerReader::setPoints(const std::vector<Point2D>& points)
{
    auto collection = getPoints();
    collection.clear();
    for (std::size_t i = 0; i < points.size(); ++i)
        collection.insert({juce::Uuid(), points[i]}, static_cast<int>(i));
}

void VenueLayerReader::setFromDto(const dtos::venue::VenueLayerDto& dto)
{
    setUuid(dto.uuid);
    setName(dto.name, nullptr);
    setColour(dto.colour, nullptr);
    setType(dto.type, nullptr);
    setPosition(dto.position, nullptr);
    setRotation(dto.rotation, nullptr);
    setPoints(dto.points);
}

// Feeding the result to setFromDto() keeps the layer's uuid but gives its points new ones.
dtos::venue::VenueLayerDto VenueLayerReader::toDto() const
{
    dtos::venue::VenueLayerDto dto;
    dto.uuid = getUuid();
    dto.name = getName();
    dto.colour = getColour();
    dto.type = getType();
    dto.position = getPosition();
    dto.rotation = getRotation();
    for (const auto point : getPoints())
        dto.points.push_back(point.getPosition());
    return dto;
}

} // namespace selvane::vt

#pragma once

// Venue layers: outlines of points placed in the venue by a position and a rotation.

#include "model/venue/VenueTypes.h"

#include <vector>

namespace selvane::vt
{

class PointReader : public Reader<PointType>
{
public:
    using Reader::Reader;

    /** The "uuid" text. */
    juce::String getUuid() const { return getProperty<juce::String>(ids::_special::uuid); }
    /** (0, 0) when the text is unreadable. */
    Point2D getPosition() const { return getProperty<Point2D>(ids::POINT::position); }
    void setPosition(Point2D position, juce::UndoManager* um)
    {
        setProperty(ids::POINT::position, position, um);
    }

    /** Writes "uuid", then "position". */
    void setFromDto(const dtos::venue::PointDto& dto);
};

/** The points of a layer in outline order. */
class PointsReader : public IndexedCollectionReader<PointReader>
{
public:
    using IndexedCollectionReader::IndexedCollectionReader;

    std::vector<dtos::venue::PointDto> toDtos() const;
};

class VenueLayerReader : public Reader<VenueLayerType>
{
public:
    using Reader::Reader;

    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }
    juce::String getName() const { return getProperty<juce::String>(ids::VENUELAYER::name); }
    void setName(const juce::String& name, juce::UndoManager* um)
    {
        setProperty(ids::VENUELAYER::name, name, um);
    }
    /** Always opaque; a text that is no colour reads as the default white. */
    juce::Colour getColour() const;
    void setColour(juce::Colour colour, juce::UndoManager* um)
    {
        setProperty(ids::VENUELAYER::colour, colour, um);
    }
    /** An unknown text reads as "surface", with an ERROR line. */
    VenueLayerKind getType() const;
    void setType(VenueLayerKind type, juce::UndoManager* um) { setProperty(ids::VENUELAYER::type, type, um); }
    Vec3 getPosition() const { return getProperty<Vec3>(ids::VENUELAYER::position); }
    void setPosition(Vec3 position, juce::UndoManager* um)
    {
        setProperty(ids::VENUELAYER::position, position, um);
    }
    Quaternion getRotation() const { return getProperty<Quaternion>(ids::VENUELAYER::rotation); }
    void setRotation(Quaternion rotation, juce::UndoManager* um)
    {
        setProperty(ids::VENUELAYER::rotation, rotation, um);
    }

    PointsReader getPoints() const
    {
        return PointsReader(findIndexedCollection(getValueTree(), collections::POINTS));
    }

    /** Replaces the points with new ones, each with a new uuid, in list order. */
    void setPoints(const std::vector<Point2D>& points);

    /** Writes uuid, name, colour, type, position, rotation, then replaces the points. */
    void setFromDto(const dtos::venue::VenueLayerDto& dto);

    /** The layer as its data struct, read through the getters. */
    dtos::venue::VenueLayerDto toDto() const;
};

inline const juce::String venue_layers_json_name{"venueLayers"};

class VenueLayersReader : public UuidCollectionReader<VenueLayerReader>,
                          public JsonableCollection<venue_layers_json_name, VenueLayersReader>
{
public:
    using UuidCollectionReader::UuidCollectionReader;
};

} // namespace selvane::vt

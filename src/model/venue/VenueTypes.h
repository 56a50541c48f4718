#pragma once

// Type nodes of the VENUE tree's types: boundaries, layers and their points, the systems and
// the venue model. The loudspeaker's type node is in LoudspeakerTree.h.

#include "model/venue/VenueDtos.h"
#include "model/vt/Framework.h"

namespace selvane::vt
{

/** The venue box: -20 to 20 on every axis. */
class BoundariesType : public TypeNode<NoDtoSupport>
{
public:
    BoundariesType()
        : TypeNode(types::BOUNDARIES)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** A new random uuid, empty name, white, "surface", at the origin, unrotated; child: the empty
    POINTS collection. */
class VenueLayerType : public TypeNode<dtos::venue::VenueLayerDto>
{
public:
    VenueLayerType()
        : TypeNode(types::VENUELAYER)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
    void addDefaultChildren(juce::ValueTree tree) const override;
};

/** Only "position" (0, 0); setFromDto appends "uuid". */
class PointType : public TypeNode<dtos::venue::PointDto>
{
public:
    PointType()
        : TypeNode(types::POINT)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** No properties and no children of its own: createDefaultVenueSystemsTree appends the two
    system collections with their default systems. */
class SystemsType : public TypeNode<NoDtoSupport>
{
public:
    SystemsType()
        : TypeNode(types::VENUE_SYSTEMS)
    {
    }
};

class PerformerSystemType : public TypeNode<dtos::venue::system::PerformerSystemDto>
{
public:
    PerformerSystemType()
        : TypeNode(types::PERFORMER_SYSTEM)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

class SpatialSystemType : public TypeNode<dtos::venue::system::SpatialSystemDto>
{
public:
    SpatialSystemType()
        : TypeNode(types::SPATIAL_SYSTEM)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** The model's data text and placement. Its properties are set in addDefaultChildren (the tree
    is the same as if they were set in addDefaultProperties). */
class VenueModelType : public TypeNode<NoDtoSupport>
{
public:
    VenueModelType()
        : TypeNode(types::VENUE_MODEL)
    {
    }

    void addDefaultChildren(juce::ValueTree tree) const override;
};

} // namespace selvane::vt

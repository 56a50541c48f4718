#pragma once

// The VENUE tree: boundaries, microphones (always empty), loudspeakers, layers, systems and the
// venue model.

#include "common/events/MessageSubscriptionHandler.h"
#include "model/venue/LoudspeakerTree.h"
#include "model/venue/SystemReaders.h"
#include "model/venue/VenueLayerReaders.h"
#include "model/venue/VenueTypes.h"

namespace selvane::vt
{

/** The box of the venue space. Every boundaries reader subscribes to the shared event queue for
    boundary messages (which nothing sends; the handler ignores them), so the first one made
    starts that queue's thread. */
class BoundariesReader : public Reader<BoundariesType>,
                         public MessageSubscriptionHandler<dtos::venue::BoundariesDto>
{
public:
    /** A new default BOUNDARIES tree, in no venue. */
    BoundariesReader();
    explicit BoundariesReader(juce::ValueTree tree);

    float getMinX() const { return getProperty<float>(ids::BOUNDARIES::minX); }
    void setMinX(float value, juce::UndoManager* um) { setProperty(ids::BOUNDARIES::minX, value, um); }
    float getMinY() const { return getProperty<float>(ids::BOUNDARIES::minY); }
    void setMinY(float value, juce::UndoManager* um) { setProperty(ids::BOUNDARIES::minY, value, um); }
    float getMinZ() const { return getProperty<float>(ids::BOUNDARIES::minZ); }
    void setMinZ(float value, juce::UndoManager* um) { setProperty(ids::BOUNDARIES::minZ, value, um); }
    float getMaxX() const { return getProperty<float>(ids::BOUNDARIES::maxX); }
    void setMaxX(float value, juce::UndoManager* um) { setProperty(ids::BOUNDARIES::maxX, value, um); }
    float getMaxY() const { return getProperty<float>(ids::BOUNDARIES::maxY); }
    void setMaxY(float value, juce::UndoManager* um) { setProperty(ids::BOUNDARIES::maxY, value, um); }
    float getMaxZ() const { return getProperty<float>(ids::BOUNDARIES::maxZ); }
    void setMaxZ(float value, juce::UndoManager* um) { setProperty(ids::BOUNDARIES::maxZ, value, um); }

    /** The two corners as stored, neither ordered nor checked. */
    BoundingBox getBounds() const;
    /** Sets minX, minY, minZ, maxX, maxY, maxZ in this order. */
    void setBounds(const BoundingBox& bounds, juce::UndoManager* um);

    void handleMessage(const dtos::venue::BoundariesDto& message) override;
};

/** The venue's 3-D model: its data text and its placement. */
class VenueModelReader : public Reader<VenueModelType>
{
public:
    using Reader::Reader;

    /** Hears every property change of the model tree. */
    class Listener : public PropertyChangeListener
    {
    };

    juce::String getData() const { return getProperty<juce::String>(ids::VENUE_MODEL::data); }
    void setData(const juce::String& data, juce::UndoManager* um)
    {
        setProperty(ids::VENUE_MODEL::data, data, um);
    }
    float getScaleX() const { return getProperty<float>(ids::VENUE_MODEL::scaleX); }
    void setScaleX(float scale, juce::UndoManager* um) { setProperty(ids::VENUE_MODEL::scaleX, scale, um); }
    float getScaleY() const { return getProperty<float>(ids::VENUE_MODEL::scaleY); }
    void setScaleY(float scale, juce::UndoManager* um) { setProperty(ids::VENUE_MODEL::scaleY, scale, um); }
    float getScaleZ() const { return getProperty<float>(ids::VENUE_MODEL::scaleZ); }
    void setScaleZ(float scale, juce::UndoManager* um) { setProperty(ids::VENUE_MODEL::scaleZ, scale, um); }
    void setPositionX(float x, juce::UndoManager* um) { setProperty(ids::VENUE_MODEL::positionX, x, um); }
    void setPositionY(float y, juce::UndoManager* um) { setProperty(ids::VENUE_MODEL::positionY, y, um); }
    void setPositionZ(float z, juce::UndoManager* um) { setProperty(ids::VENUE_MODEL::positionZ, z, um); }
    void setYaw(float degrees, juce::UndoManager* um) { setProperty(ids::VENUE_MODEL::yaw_deg, degrees, um); }
    void setPitch(float degrees, juce::UndoManager* um)
    {
        setProperty(ids::VENUE_MODEL::pitch_deg, degrees, um);
    }
    void setRoll(float degrees, juce::UndoManager* um)
    {
        setProperty(ids::VENUE_MODEL::roll_deg, degrees, um);
    }
};

/** A new VENUE_MODEL tree with its defaults, in no venue. */
juce::ValueTree createDefaultVenueModelTree();

/** A new VENUE tree: empty name; boundaries; empty microphones and loudspeakers; one "Stage"
    layer (opaque blue, four points at the corners of -1..1); the default systems; the model. */
juce::ValueTree createDefaultVenueTree();

/** Names the VENUE root, which has no type node. */
struct VenueType
{
};

class VenueReader : public Reader<VenueType>
{
public:
    using Reader::Reader;

    /** A new default VENUE tree. */
    VenueReader();

    juce::String getName() const { return getProperty<juce::String>(ids::VENUE::name); }
    void setName(const juce::String& name, juce::UndoManager* um) { setProperty(ids::VENUE::name, name, um); }

    BoundariesReader getBoundaries() const { return BoundariesReader(getChild(types::BOUNDARIES)); }
    LoudspeakersReader getLoudspeakers() const;
    VenueLayersReader getVenueLayers() const;
    venue::SystemsReader getSystems() const { return venue::SystemsReader(getChild(types::VENUE_SYSTEMS)); }
    VenueModelReader getVenueModel() const { return VenueModelReader(getChild(types::VENUE_MODEL)); }
};

} // namespace selvane::vt

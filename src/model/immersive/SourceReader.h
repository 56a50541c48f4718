#pragma once

#include "model/immersive/ImmersiveTypes.h"

namespace selvane::vt::immersive
{

/** Reader of one SOURCE tree. Source trees come from show files, snapshots and the Core, so
    every getter reads a stored value it cannot use as the new-source default (with a WARNING
    line) instead of failing: an unknown enum text (SourceType::reportUnknownText), an "oscId"
    beyond int, an input that is no channel number. */
class SourceReader : public Reader<SourceType>, public JsonableProperties<SourceReader>
{
public:
    using Reader::Reader;

    // clang-format off
    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }

    juce::String getName() const { return get(props::source::name); }
    void setName(const juce::String& name, juce::UndoManager* um) { set(props::source::name, name, um); }

    Vec3 getPosition() const { return {getX(), getY(), getZ()}; }
    float getX() const { return get(props::source::x); }
    float getY() const { return get(props::source::y); }
    float getZ() const { return get(props::source::z); }
    void setX(float x, juce::UndoManager* um) { set(props::source::x, x, um); }
    void setY(float y, juce::UndoManager* um) { set(props::source::y, y, um); }
    void setZ(float z, juce::UndoManager* um) { set(props::source::z, z, um); }
    /** "x", "y" and "z" in this order: three changes. */
    void setPosition(Vec3 position, juce::UndoManager* um) { setX(position.x, um); setY(position.y, um); setZ(position.z, um); }

    float getSize() const { return get(props::source::size); }
    float getWidth() const { return get(props::source::width); }
    float getGain() const { return get(props::source::gain); }
    float getNearGain() const { return get(props::source::nearGain); }
    void setSize(float size, juce::UndoManager* um) { set(props::source::size, size, um); }
    void setWidth(float width, juce::UndoManager* um) { set(props::source::width, width, um); }
    void setGain(float gainDb, juce::UndoManager* um) { set(props::source::gain, gainDb, um); }
    void setNearGain(float gainDb, juce::UndoManager* um) { set(props::source::nearGain, gainDb, um); }

    double getYaw() const { return get(props::source::yaw); }
    double getPitch() const { return get(props::source::pitch); }
    double getRoll() const { return get(props::source::roll); }
    void setYaw(double yaw, juce::UndoManager* um) { set(props::source::yaw, yaw, um); }
    void setPitch(double pitch, juce::UndoManager* um) { set(props::source::pitch, pitch, um); }
    void setRoll(double roll, juce::UndoManager* um) { set(props::source::roll, roll, um); }

    SourceStatus getStatus() const { return get(props::source::status); }
    SourceLock getLock() const { return get(props::source::lock); }
    SourceControl getControl() const { return get(props::source::control); }
    SourceIcon getIcon() const { return get(props::source::icon); }
    SourceKind getType() const { return get(props::source::type); }
    AutoZ getAutoZ() const { return get(props::source::autoZ); }
    DistanceMode getDistanceMode() const { return get(props::source::distanceMode); }
    SpatialPanMode getSpatialPanMode() const { return get(props::source::spatialPanMode); }
    PerformerPanMode getPerformerPanMode() const { return get(props::source::performerPanMode); }
    SourceLayout getLayout() const { return get(props::source::layout); }
    /** The stored control or layout, or empty when the text is not in its table. */
    std::optional<SourceControl> tryGetControl() const { return tryGet(props::source::control); }
    std::optional<SourceLayout> tryGetLayout() const { return tryGet(props::source::layout); }

    void setStatus(SourceStatus status, juce::UndoManager* um) { set(props::source::status, status, um); }
    void setLock(SourceLock lock, juce::UndoManager* um) { set(props::source::lock, lock, um); }
    void setControl(SourceControl control, juce::UndoManager* um) { set(props::source::control, control, um); }
    void setIcon(SourceIcon icon, juce::UndoManager* um) { set(props::source::icon, icon, um); }
    void setType(SourceKind type, juce::UndoManager* um) { set(props::source::type, type, um); }
    void setAutoZ(AutoZ autoZ, juce::UndoManager* um) { set(props::source::autoZ, autoZ, um); }
    void setDistanceMode(DistanceMode mode, juce::UndoManager* um) { set(props::source::distanceMode, mode, um); }
    void setSpatialPanMode(SpatialPanMode mode, juce::UndoManager* um) { set(props::source::spatialPanMode, mode, um); }
    void setPerformerPanMode(PerformerPanMode mode, juce::UndoManager* um) { set(props::source::performerPanMode, mode, um); }

    /** The source's colour text as stored (no colour conversion). */
    juce::String getColour() const { return get(props::source::colour); }
    void setColour(const juce::String& colour, juce::UndoManager* um) { set(props::source::colour, colour, um); }

    std::optional<juce::Uuid> getVenueLayer() const { return get(props::source::venueLayer); }
    void setVenueLayer(std::optional<juce::Uuid> layer, juce::UndoManager* um) { set(props::source::venueLayer, layer, um); }
    // clang-format on

    /** Writes the layout and replaces the inputs by as many empty entries as it has channels;
        does nothing at all when the stored layout is already this one. */
    void setLayout(SourceLayout layout, juce::UndoManager* undoManager);

    /** The OSC number, or empty when "oscId" holds none (void, an empty text) or a value that
        is no int (beyond int, not finite). A text reads as the integer it starts with. */
    std::optional<int> getOscId() const;
    /** An int, or a void value (the property stays) for none. */
    void setOscId(std::optional<int> oscId, juce::UndoManager* undoManager);

    /** Exactly as many entries as the layout has channels: the "inputs" text's numbers from 1
        to 512, an empty entry for 0 and for anything else, padded or cut to the layout. */
    dtos::immersive::SourceInputs getInputs() const;
    /** The entries as numbers, 0 for an empty one, joined with single spaces. */
    void setInputs(const dtos::immersive::SourceInputs& inputs, juce::UndoManager* undoManager);

    void setFromDto(const dtos::immersive::SourceDto& dto, juce::UndoManager* undoManager = nullptr);
};

} // namespace selvane::vt::immersive

#pragma once

#include "model/immersive/ImmersiveTypes.h"

namespace selvane::vt::immersive
{

/** Reader of one SOURCE tree. Source trees come from show files, snapshots and the Core, so
    every getter reads a stored value it cannot use as the new-source default (with a WARNING
    line) instead of failing: an unknown enum text, an "oscId" beyond int, an input that is no
    channel number. */
class SourceReader : public Reader<SourceType>, public JsonableProperties<SourceReader>
{
public:
    using Reader::Reader;

    juce::Uuid getUuid() const;

    juce::String getName() const;
    void setName(const juce::String& name, juce::UndoManager* undoManager);

    Vec3 getPosition() const;
    float getX() const;
    float getY() const;
    float getZ() const;
    void setX(float x, juce::UndoManager* undoManager);
    void setY(float y, juce::UndoManager* undoManager);
    void setZ(float z, juce::UndoManager* undoManager);
    /** "x", "y" and "z" in this order: three changes. */
    void setPosition(Vec3 position, juce::UndoManager* undoManager);

    float getSize() const;
    float getWidth() const;
    float getGain() const;
    float getNearGain() const;
    void setSize(float size, juce::UndoManager* undoManager);
    void setWidth(float width, juce::UndoManager* undoManager);
    void setGain(float gainDb, juce::UndoManager* undoManager);
    void setNearGain(float gainDb, juce::UndoManager* undoManager);

    double getYaw() const;
    double getPitch() const;
    double getRoll() const;
    void setYaw(double yaw, juce::UndoManager* undoManager);
    void setPitch(double pitch, juce::UndoManager* undoManager);
    void setRoll(double roll, juce::UndoManager* undoManager);

    SourceStatus getStatus() const;
    SourceLock getLock() const;
    SourceControl getControl() const;
    SourceIcon getIcon() const;
    SourceKind getType() const;
    AutoZ getAutoZ() const;
    DistanceMode getDistanceMode() const;
    SpatialPanMode getSpatialPanMode() const;
    PerformerPanMode getPerformerPanMode() const;
    SourceLayout getLayout() const;
    /** The stored control or layout, or empty when the text is not in its table. */
    std::optional<SourceControl> tryGetControl() const;
    std::optional<SourceLayout> tryGetLayout() const;

    void setStatus(SourceStatus status, juce::UndoManager* undoManager);
    void setLock(SourceLock lock, juce::UndoManager* undoManager);
    void setControl(SourceControl control, juce::UndoManager* undoManager);
    void setIcon(SourceIcon icon, juce::UndoManager* undoManager);
    void setType(SourceKind type, juce::UndoManager* undoManager);
    void setAutoZ(AutoZ autoZ, juce::UndoManager* undoManager);
    void setDistanceMode(DistanceMode mode, juce::UndoManager* undoManager);
    void setSpatialPanMode(SpatialPanMode mode, juce::UndoManager* undoManager);
    void setPerformerPanMode(PerformerPanMode mode, juce::UndoManager* undoManager);

    /** Writes the layout and replaces the inputs by as many empty entries as it has channels;
        does nothing at all when the stored layout is already this one. */
    void setLayout(SourceLayout layout, juce::UndoManager* undoManager);

    /** The source's colour text as stored (no colour conversion). */
    juce::String getColour() const;
    void setColour(const juce::String& colour, juce::UndoManager* undoManager);

    /** The OSC number, or empty when "oscId" holds none (void, an empty text) or a value that
        is no int (beyond int, not finite). A text reads as the integer it starts with. */
    std::optional<int> getOscId() const;
    /** An int, or a void value (the property stays) for none. */
    void setOscId(std::optional<int> oscId, juce::UndoManager* undoManager);

    std::optional<juce::Uuid> getVenueLayer() const;
    void setVenueLayer(std::optional<juce::Uuid> layer, juce::UndoManager* undoManager);

    /** Exactly as many entries as the layout has channels: the "inputs" text's numbers from 1
        to 512, an empty entry for 0 and for anything else, padded or cut to the layout. */
    dtos::immersive::SourceInputs getInputs() const;
    /** The entries as numbers, 0 for an empty one, joined with single spaces. */
    void setInputs(const dtos::immersive::SourceInputs& inputs, juce::UndoManager* undoManager);

    void setFromDto(const dtos::immersive::SourceDto& dto, juce::UndoManager* undoManager = nullptr);

private:
    template <TableEnum E>
    E readEnum(const juce::Identifier& property, E fallback) const;
};

} // namespace selvane::vt::immersive

#pragma once

// The venue's loudspeakers: where each hangs and points, what kind of box it is, which output
// channel feeds it, and its part in the immersive rendering and the acoustics and tvl processing.

#include "model/venue/VenueDtos.h"
#include "model/vt/Framework.h"

#include <optional>

namespace selvane::vt
{

/** The 32 defaults, without "uuid" and the two system links, which only the record or the
    setters write. No children. */
class LoudspeakerType : public TypeNode<dtos::venue::LoudspeakerDto>
{
public:
    LoudspeakerType()
        : TypeNode(types::LOUDSPEAKER)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

class LoudspeakerReader : public Reader<LoudspeakerType>, public JsonableProperties<LoudspeakerReader>
{
    // Enumerations read a text outside their table as the default, with an ERROR line; a colour
    // text that is no colour reads as the default red.
public:
    using Reader::Reader;

    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }

    // clang-format off
    float getX() const { return get(props::loudspeaker::x); }
    void setX(float x, juce::UndoManager* um) { set(props::loudspeaker::x, x, um); }
    float getY() const { return get(props::loudspeaker::y); }
    void setY(float y, juce::UndoManager* um) { set(props::loudspeaker::y, y, um); }
    float getZ() const { return get(props::loudspeaker::z); }
    void setZ(float z, juce::UndoManager* um) { set(props::loudspeaker::z, z, um); }
    int getNum() const { return get(props::loudspeaker::num); }
    void setNum(int num, juce::UndoManager* um) { set(props::loudspeaker::num, num, um); }
    juce::String getName() const { return get(props::loudspeaker::name); }
    /** An empty optional writes the empty text; "name" is never removed. */
    void setName(const std::optional<juce::String>& name, juce::UndoManager* um) { set(props::loudspeaker::name, name.value_or(juce::String()), um); }
    juce::Colour getColour() const { return get(props::loudspeaker::colour); }
    void setColour(juce::Colour colour, juce::UndoManager* um) { set(props::loudspeaker::colour, colour, um); }
    juce::String getGroup() const { return get(props::loudspeaker::group); }
    void setGroup(const juce::String& group, juce::UndoManager* um) { set(props::loudspeaker::group, group, um); }
    juce::String getLayer() const { return get(props::loudspeaker::layer); }
    void setLayer(const juce::String& layer, juce::UndoManager* um) { set(props::loudspeaker::layer, layer, um); }

    LoudspeakerStatus getStatus() const { return get(props::loudspeaker::status); }
    void setStatus(LoudspeakerStatus status, juce::UndoManager* um) { set(props::loudspeaker::status, status, um); }
    LoudspeakerIcon getIcon() const { return get(props::loudspeaker::icon); }
    void setIcon(LoudspeakerIcon icon, juce::UndoManager* um) { set(props::loudspeaker::icon, icon, um); }
    LoudspeakerSize getSize() const { return get(props::loudspeaker::size); }
    void setSize(LoudspeakerSize size, juce::UndoManager* um) { set(props::loudspeaker::size, size, um); }
    LoudspeakerKind getType() const { return get(props::loudspeaker::type); }
    void setType(LoudspeakerKind type, juce::UndoManager* um) { set(props::loudspeaker::type, type, um); }
    LoudspeakerOrder getOrder() const { return get(props::loudspeaker::order); }
    void setOrder(LoudspeakerOrder order, juce::UndoManager* um) { set(props::loudspeaker::order, order, um); }
    RezereredStatus getRezereredStatus() const { return get(props::loudspeaker::rezereredStatus); }
    void setRezereredStatus(RezereredStatus status, juce::UndoManager* um) { set(props::loudspeaker::rezereredStatus, status, um); }
    TvlStatus getTvlStatus() const { return get(props::loudspeaker::tvlStatus); }
    void setTvlStatus(TvlStatus status, juce::UndoManager* um) { set(props::loudspeaker::tvlStatus, status, um); }

    float getHorizontalDispersion() const { return get(props::loudspeaker::horizontalDispersion); }
    void setHorizontalDispersion(float degrees, juce::UndoManager* um) { set(props::loudspeaker::horizontalDispersion, degrees, um); }
    float getVerticalDispersion() const { return get(props::loudspeaker::verticalDispersion); }
    void setVerticalDispersion(float degrees, juce::UndoManager* um) { set(props::loudspeaker::verticalDispersion, degrees, um); }
    float getXRef() const { return get(props::loudspeaker::xRef); }
    void setXRef(float x, juce::UndoManager* um) { set(props::loudspeaker::xRef, x, um); }
    float getYRef() const { return get(props::loudspeaker::yRef); }
    void setYRef(float y, juce::UndoManager* um) { set(props::loudspeaker::yRef, y, um); }
    float getZRef() const { return get(props::loudspeaker::zRef); }
    void setZRef(float z, juce::UndoManager* um) { set(props::loudspeaker::zRef, z, um); }

    /** The 0-based output channel, -1 for none; a missing property reads 0. */
    int getOutputChannel() const { return get(props::loudspeaker::outputChannel); }
    void setOutputChannel(int channel, juce::UndoManager* um) { set(props::loudspeaker::outputChannel, channel, um); }
    float getDelay() const { return get(props::loudspeaker::delay); }
    void setDelay(float ms, juce::UndoManager* um) { set(props::loudspeaker::delay, ms, um); }
    float getGain() const { return get(props::loudspeaker::gain); }
    void setGain(float gain_dB, juce::UndoManager* um) { set(props::loudspeaker::gain, gain_dB, um); }

    /** Empty unless the property holds a non-empty text; an empty optional leaves the property
        present with a void value. */
    std::optional<juce::Uuid> getImmersivePerformerSystem() const { return get(props::loudspeaker::immersivePerformerSystem); }
    void setImmersivePerformerSystem(const std::optional<juce::Uuid>& system, juce::UndoManager* um) { set(props::loudspeaker::immersivePerformerSystem, system, um); }
    std::optional<juce::Uuid> getImmersiveSpatialSystem() const { return get(props::loudspeaker::immersiveSpatialSystem); }
    void setImmersiveSpatialSystem(const std::optional<juce::Uuid>& system, juce::UndoManager* um) { set(props::loudspeaker::immersiveSpatialSystem, system, um); }

    float getImmersivePerformerDelayOffset() const { return get(props::loudspeaker::immersivePerformerDelayOffset); }
    void setImmersivePerformerDelayOffset(float ms, juce::UndoManager* um) { set(props::loudspeaker::immersivePerformerDelayOffset, ms, um); }
    float getImmersivePerformerGainOffset() const { return get(props::loudspeaker::immersivePerformerGainOffset); }
    void setImmersivePerformerGainOffset(float dB, juce::UndoManager* um) { set(props::loudspeaker::immersivePerformerGainOffset, dB, um); }
    float getImmersiveSpatialDelayOffset() const { return get(props::loudspeaker::immersiveSpatialDelayOffset); }
    void setImmersiveSpatialDelayOffset(float ms, juce::UndoManager* um) { set(props::loudspeaker::immersiveSpatialDelayOffset, ms, um); }
    float getImmersiveSpatialGainOffset() const { return get(props::loudspeaker::immersiveSpatialGainOffset); }
    void setImmersiveSpatialGainOffset(float dB, juce::UndoManager* um) { set(props::loudspeaker::immersiveSpatialGainOffset, dB, um); }

    float getRezereredGainOffset() const { return get(props::loudspeaker::rezereredGainOffset); }
    void setRezereredGainOffset(float dB, juce::UndoManager* um) { set(props::loudspeaker::rezereredGainOffset, dB, um); }
    float getRezereredDelayOffset() const { return get(props::loudspeaker::rezereredDelayOffset); }
    void setRezereredDelayOffset(float ms, juce::UndoManager* um) { set(props::loudspeaker::rezereredDelayOffset, ms, um); }
    int getRezereredHeight() const { return get(props::loudspeaker::rezereredHeight); }
    void setRezereredHeight(int height, juce::UndoManager* um) { set(props::loudspeaker::rezereredHeight, height, um); }
    float getTvlGainOffset() const { return get(props::loudspeaker::tvlGainOffset); }
    void setTvlGainOffset(float dB, juce::UndoManager* um) { set(props::loudspeaker::tvlGainOffset, dB, um); }
    float getTvlDelayOffset() const { return get(props::loudspeaker::tvlDelayOffset); }
    void setTvlDelayOffset(float ms, juce::UndoManager* um) { set(props::loudspeaker::tvlDelayOffset, ms, um); }
    // clang-format on

    /** Writes every field of the record, uuid first; properties the defaults lack ("uuid" and
        the two system links) are appended in the record's order. */
    void setFromDto(const dtos::venue::LoudspeakerDto& dto);
};

inline const juce::String loudspeakers_json_name{"loudspeakers"};

class LoudspeakersReader : public UuidCollectionReader<LoudspeakerReader>,
                           public JsonableCollection<loudspeakers_json_name, LoudspeakersReader>
{
public:
    using UuidCollectionReader::UuidCollectionReader;

    /** A new, empty "LOUDSPEAKERS" collection of its own, in no venue. */
    LoudspeakersReader();

    LoudspeakerReader addLoudspeaker(const dtos::venue::LoudspeakerDto& dto) { return add(dto); }
    std::optional<LoudspeakerReader> findByUuid(const juce::Uuid& uuid) const { return get(uuid); }
    /** Removes the first loudspeaker with the uuid; false when there is none. */
    bool removeByUuid(const juce::Uuid& uuid);

    /** Sets output channel -1 on every loudspeaker whose output channel is `count` or more, so
        that none refers to an output that no longer exists. A count outside 0 to 512 is
        refused (logged) and changes nothing. */
    void clearOutputChannelsFrom(int count);
};

} // namespace selvane::vt

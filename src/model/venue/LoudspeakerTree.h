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
public:
    using Reader::Reader;

    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }

    float getX() const { return getProperty<float>(ids::LOUDSPEAKER::x); }
    void setX(float x, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::x, x, um); }
    float getY() const { return getProperty<float>(ids::LOUDSPEAKER::y); }
    void setY(float y, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::y, y, um); }
    float getZ() const { return getProperty<float>(ids::LOUDSPEAKER::z); }
    void setZ(float z, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::z, z, um); }
    int getNum() const { return getProperty<int>(ids::LOUDSPEAKER::num); }
    void setNum(int num, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::num, num, um); }
    juce::String getName() const { return getProperty<juce::String>(ids::LOUDSPEAKER::name); }
    /** An empty optional writes the empty text; "name" is never removed. */
    void setName(const std::optional<juce::String>& name, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::name, name.value_or(juce::String()), um);
    }
    /** A text that is no colour reads as the default red. */
    juce::Colour getColour() const;
    void setColour(juce::Colour colour, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::colour, colour, um);
    }
    juce::String getGroup() const { return getProperty<juce::String>(ids::LOUDSPEAKER::group); }
    void setGroup(const juce::String& group, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::group, group, um);
    }
    juce::String getLayer() const { return getProperty<juce::String>(ids::LOUDSPEAKER::layer); }
    void setLayer(const juce::String& layer, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::layer, layer, um);
    }

    // Enumerations: a text outside the table reads as the type's default, with an ERROR line.
    LoudspeakerStatus getStatus() const;
    void setStatus(LoudspeakerStatus status, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::status, status, um);
    }
    LoudspeakerIcon getIcon() const;
    void setIcon(LoudspeakerIcon icon, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::icon, icon, um);
    }
    LoudspeakerSize getSize() const;
    void setSize(LoudspeakerSize size, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::size, size, um);
    }
    LoudspeakerKind getType() const;
    void setType(LoudspeakerKind type, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::type, type, um);
    }
    LoudspeakerOrder getOrder() const;
    void setOrder(LoudspeakerOrder order, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::order, order, um);
    }
    RezereredStatus getRezereredStatus() const;
    void setRezereredStatus(RezereredStatus status, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::rezerered_status, status, um);
    }
    TvlStatus getTvlStatus() const;
    void setTvlStatus(TvlStatus status, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::tvl_status, status, um);
    }

    float getHorizontalDispersion() const
    {
        return getProperty<float>(ids::LOUDSPEAKER::horizontalDispersion);
    }
    void setHorizontalDispersion(float degrees, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::horizontalDispersion, degrees, um);
    }
    float getVerticalDispersion() const { return getProperty<float>(ids::LOUDSPEAKER::verticalDispersion); }
    void setVerticalDispersion(float degrees, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::verticalDispersion, degrees, um);
    }
    float getXRef() const { return getProperty<float>(ids::LOUDSPEAKER::xRef); }
    void setXRef(float x, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::xRef, x, um); }
    float getYRef() const { return getProperty<float>(ids::LOUDSPEAKER::yRef); }
    void setYRef(float y, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::yRef, y, um); }
    float getZRef() const { return getProperty<float>(ids::LOUDSPEAKER::zRef); }
    void setZRef(float z, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::zRef, z, um); }

    /** The 0-based output channel, -1 for none; a missing property reads 0. */
    int getOutputChannel() const { return getProperty<int>(ids::LOUDSPEAKER::outputChannel); }
    void setOutputChannel(int channel, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::outputChannel, channel, um);
    }
    float getDelay() const { return getProperty<float>(ids::LOUDSPEAKER::delay_ms); }
    void setDelay(float ms, juce::UndoManager* um) { setProperty(ids::LOUDSPEAKER::delay_ms, ms, um); }
    float getGain() const { return getProperty<float>(ids::LOUDSPEAKER::gain_dB); }
    void setGain(float gain_dB, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::gain_dB, gain_dB, um);
    }

    /** Empty unless the property holds a non-empty text. */
    std::optional<juce::Uuid> getImmersivePerformerSystem() const
    {
        return getProperty<std::optional<juce::Uuid>>(ids::LOUDSPEAKER::immersivePerformerSystem);
    }
    /** An empty optional leaves the property present with a void value. */
    void setImmersivePerformerSystem(const std::optional<juce::Uuid>& system, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::immersivePerformerSystem, system, um);
    }
    std::optional<juce::Uuid> getImmersiveSpatialSystem() const
    {
        return getProperty<std::optional<juce::Uuid>>(ids::LOUDSPEAKER::immersiveSpatialSystem);
    }
    void setImmersiveSpatialSystem(const std::optional<juce::Uuid>& system, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::immersiveSpatialSystem, system, um);
    }

    float getImmersivePerformerDelayOffset() const
    {
        return getProperty<float>(ids::LOUDSPEAKER::immersivePerformerDelayOffset);
    }
    void setImmersivePerformerDelayOffset(float ms, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::immersivePerformerDelayOffset, ms, um);
    }
    float getImmersivePerformerGainOffset() const
    {
        return getProperty<float>(ids::LOUDSPEAKER::immersivePerformerGainOffset);
    }
    void setImmersivePerformerGainOffset(float dB, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::immersivePerformerGainOffset, dB, um);
    }
    float getImmersiveSpatialDelayOffset() const
    {
        return getProperty<float>(ids::LOUDSPEAKER::immersiveSpatialDelayOffset);
    }
    void setImmersiveSpatialDelayOffset(float ms, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::immersiveSpatialDelayOffset, ms, um);
    }
    float getImmersiveSpatialGainOffset() const
    {
        return getProperty<float>(ids::LOUDSPEAKER::immersiveSpatialGainOffset);
    }
    void setImmersiveSpatialGainOffset(float dB, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::immersiveSpatialGainOffset, dB, um);
    }

    float getRezereredGainOffset() const
    {
        return getProperty<float>(ids::LOUDSPEAKER::rezerered_gainOffset);
    }
    void setRezereredGainOffset(float dB, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::rezerered_gainOffset, dB, um);
    }
    float getRezereredDelayOffset() const
    {
        return getProperty<float>(ids::LOUDSPEAKER::rezerered_delayOffset);
    }
    void setRezereredDelayOffset(float ms, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::rezerered_delayOffset, ms, um);
    }
    int getRezereredHeight() const { return getProperty<int>(ids::LOUDSPEAKER::rezerered_height); }
    void setRezereredHeight(int height, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::rezerered_height, height, um);
    }
    float getTvlGainOffset() const { return getProperty<float>(ids::LOUDSPEAKER::tvl_gainOffset); }
    void setTvlGainOffset(float dB, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::tvl_gainOffset, dB, um);
    }
    float getTvlDelayOffset() const { return getProperty<float>(ids::LOUDSPEAKER::tvl_delayOffset); }
    void setTvlDelayOffset(float ms, juce::UndoManager* um)
    {
        setProperty(ids::LOUDSPEAKER::tvl_delayOffset, ms, um);
    }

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

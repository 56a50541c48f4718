#pragma once

// The venue's performer and spatial systems: loudspeaker groups of the immersive rendering, each
// with its per-axis fades.

#include "model/venue/VenueTypes.h"

#include <optional>

namespace selvane::vt::venue
{

using dtos::venue::system::AxisFade;
using dtos::venue::system::FadeSettings;

namespace detail
{
/** Writes the 21 fade properties: x, then y, then z, each in the order of AxisFade. */
void writeFades(ReaderBase& reader, const FadeSettings& fades, juce::UndoManager* um);
/** Reads the 21 fade properties; a missing flag reads false and a missing number 0. */
FadeSettings readFades(const ReaderBase& reader);
} // namespace detail

class PerformerSystemReader : public Reader<PerformerSystemType>,
                              public JsonableProperties<PerformerSystemReader>
{
public:
    using Reader::Reader;

    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }
    juce::String getName() const { return getProperty<juce::String>(ids::PERFORMER_SYSTEM::name); }
    void setName(const juce::String& name, juce::UndoManager* um)
    {
        setProperty(ids::PERFORMER_SYSTEM::name, name, um);
    }
    /** An unknown text reads as "Performer-Disabled", with an ERROR line. */
    PerformerSystemKind getType() const;
    void setType(PerformerSystemKind type, juce::UndoManager* um)
    {
        setProperty(ids::PERFORMER_SYSTEM::type, type, um);
    }
    /** A missing value reads 0. */
    float getSizeMultiplier() const { return getProperty<float>(ids::PERFORMER_SYSTEM::sizeMultiplier); }
    void setSizeMultiplier(float multiplier, juce::UndoManager* um)
    {
        setProperty(ids::PERFORMER_SYSTEM::sizeMultiplier, multiplier, um);
    }
    /** A stored value outside 0 to 256 reads as the nearer bound, with a WARNING. */
    Count<256> getAssignedSpeakersCount() const;
    void setAssignedSpeakersCount(Count<256> count, juce::UndoManager* um)
    {
        setProperty(ids::PERFORMER_SYSTEM::assignedSpeakersCount, count, um);
    }
    /** A stored value outside 0 to 256 reads as the nearer bound, with a WARNING. */
    Count<256> getMaxSpeakersCount() const;
    void setMaxSpeakersCount(Count<256> count, juce::UndoManager* um)
    {
        setProperty(ids::PERFORMER_SYSTEM::maxSpeakersCount, count, um);
    }
    /** Empty unless the property holds a non-empty text. */
    std::optional<juce::Uuid> getVenueLayer() const
    {
        return getProperty<std::optional<juce::Uuid>>(ids::PERFORMER_SYSTEM::venueLayer);
    }
    /** An empty optional leaves the property present with a void value. */
    void setVenueLayer(const std::optional<juce::Uuid>& layer, juce::UndoManager* um)
    {
        setProperty(ids::PERFORMER_SYSTEM::venueLayer, layer, um);
    }
    std::optional<juce::Uuid> getSystemToAlignTo() const
    {
        return getProperty<std::optional<juce::Uuid>>(ids::PERFORMER_SYSTEM::systemToAlignTo);
    }
    void setSystemToAlignTo(const std::optional<juce::Uuid>& system, juce::UndoManager* um)
    {
        setProperty(ids::PERFORMER_SYSTEM::systemToAlignTo, system, um);
    }
    FadeSettings getFades() const { return detail::readFades(*this); }
    void setFades(const FadeSettings& fades, juce::UndoManager* um) { detail::writeFades(*this, fades, um); }

    /** Writes uuid, name, type, size multiplier, the two counts, venue layer, system to align
        to, then the fades. */
    void setFromDto(const dtos::venue::system::PerformerSystemDto& dto);
};

class SpatialSystemReader : public Reader<SpatialSystemType>
{
public:
    using Reader::Reader;

    juce::Uuid getUuid() const { return getProperty<juce::Uuid>(ids::_special::uuid); }
    juce::String getName() const { return getProperty<juce::String>(ids::SPATIAL_SYSTEM::name); }
    void setName(const juce::String& name, juce::UndoManager* um)
    {
        setProperty(ids::SPATIAL_SYSTEM::name, name, um);
    }
    /** An unknown text reads as "Spatial-Disabled", with an ERROR line. */
    SpatialSystemKind getType() const;
    void setType(SpatialSystemKind type, juce::UndoManager* um)
    {
        setProperty(ids::SPATIAL_SYSTEM::type, type, um);
    }
    /** A missing value reads 1. */
    float getSizeMultiplier() const { return getProperty<float>(ids::SPATIAL_SYSTEM::sizeMultiplier, 1.0f); }
    void setSizeMultiplier(float multiplier, juce::UndoManager* um)
    {
        setProperty(ids::SPATIAL_SYSTEM::sizeMultiplier, multiplier, um);
    }
    /** A stored value outside 0 to 256 reads as the nearer bound, with a WARNING. */
    Count<256> getAssignedSpeakersCount() const;
    void setAssignedSpeakersCount(Count<256> count, juce::UndoManager* um)
    {
        setProperty(ids::SPATIAL_SYSTEM::assignedSpeakersCount, count, um);
    }
    /** A stored value outside 0 to 256 reads as the nearer bound, with a WARNING. */
    Count<256> getMaxSpeakersCount() const;
    void setMaxSpeakersCount(Count<256> count, juce::UndoManager* um)
    {
        setProperty(ids::SPATIAL_SYSTEM::maxSpeakersCount, count, um);
    }
    FadeSettings getFades() const { return detail::readFades(*this); }
    void setFades(const FadeSettings& fades, juce::UndoManager* um) { detail::writeFades(*this, fades, um); }

    /** Writes uuid, name, type, the two counts, size multiplier, then the fades. */
    void setFromDto(const dtos::venue::system::SpatialSystemDto& dto);
};

inline const juce::String performer_systems_json_name{"performerSystems"};
inline const juce::String spatial_systems_json_name{"spatialSystems"};

class PerformerSystemsCollectionReader
    : public UuidCollectionReader<PerformerSystemReader>,
      public JsonableCollection<performer_systems_json_name, PerformerSystemsCollectionReader>
{
public:
    using UuidCollectionReader::UuidCollectionReader;

    PerformerSystemReader addSystem(const Dto& dto) { return add(dto); }
    std::optional<PerformerSystemReader> findByUuid(const juce::Uuid& uuid) const { return get(uuid); }
};

class SpatialSystemsCollectionReader
    : public UuidCollectionReader<SpatialSystemReader>,
      public JsonableCollection<spatial_systems_json_name, SpatialSystemsCollectionReader>
{
public:
    using UuidCollectionReader::UuidCollectionReader;

    SpatialSystemReader addSystem(const Dto& dto) { return add(dto); }
    std::optional<SpatialSystemReader> findByUuid(const juce::Uuid& uuid) const { return get(uuid); }
};

class SystemsReader : public Reader<SystemsType>
{
public:
    /** A new default VENUE_SYSTEMS tree with its two systems, in no venue. (Reader's own default
        constructor is not inherited: it would make the bare type-node tree without them.) */
    SystemsReader();
    explicit SystemsReader(juce::ValueTree tree)
        : Reader(std::move(tree))
    {
    }

    PerformerSystemsCollectionReader getPerformerSystems() const;
    SpatialSystemsCollectionReader getSpatialSystems() const;
};

} // namespace selvane::vt::venue

namespace selvane::vt
{

/** A VENUE_SYSTEMS tree holding one "Performer-Main-Spaced" and one "Spatial-Main" system,
    each with a new uuid, no name, no speakers assigned, at most 256, no fades and size 1. */
juce::ValueTree createDefaultVenueSystemsTree();

} // namespace selvane::vt

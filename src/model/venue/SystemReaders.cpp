/*
 * Maps performer and spatial systems between their stored trees and plain structs, and builds the
 * systems tree of a new venue. The getters read enums and counts through shared helpers that
 * replace bad stored values, while the fade functions walk the three axes in a loop so that both
 * kinds of system share one implementation. The default tree is made in steps: first the two empty
 * collections, then one system in each, added through the same readers that other callers use.
 * Readers are handles on a shared tree, so what they write shows in the tree itself.
 */
#include "model/venue/SystemReaders.h"

#include "model/venue/StoredValues.h"

#include <array>

namespace selvane::vt::venue
{

namespace
{
/** The seven fade properties of one axis, in stored order. */
struct AxisFadeIds
{
    // The members are references, so the table copies no identifiers. It is filled by position, so
    // a member moved here must also be moved in all three rows of fadeIds().
    const juce::Identifier& fadeInOut;
    const juce::Identifier& lowerEnabled;
    const juce::Identifier& lowerStart;
    const juce::Identifier& lowerStop;
    const juce::Identifier& upperEnabled;
    const juce::Identifier& upperStart;
    const juce::Identifier& upperStop;
};

namespace fid = ids::VENUE_SYSTEMS;

// Row 0 is x, row 1 is y and row 2 is z, the same order as axesOf(). The loops pair the two by
// index alone, so changing one order without the other would store the fade of one axis under the
// names of another.
const std::array<AxisFadeIds, 3>& fadeIds()
{
    // Built once, on the first call, and then shared by every read and write.
    static const std::array<AxisFadeIds, 3> axes{{
        {fid::fade_x_fade_in_out, fid::fade_x_lower_enabled, fid::fade_x_lower_start, fid::fade_x_lower_stop,
         fid::fade_x_upper_enabled, fid::fade_x_upper_start, fid::fade_x_upper_stop},
        {fid::fade_y_fade_in_out, fid::fade_y_lower_enabled, fid::fade_y_lower_start, fid::fade_y_lower_stop,
         fid::fade_y_upper_enabled, fid::fade_y_upper_start, fid::fade_y_upper_stop},
        {fid::fade_z_fade_in_out, fid::fade_z_lower_enabled, fid::fade_z_lower_start, fid::fade_z_lower_stop,
         fid::fade_z_upper_enabled, fid::fade_z_upper_start, fid::fade_z_upper_stop},
    }};
    return axes;
}

// The pointers lead into the caller's struct, so writing through them fills it. They must not
// outlive it.
std::array<AxisFade*, 3> axesOf(FadeSettings& fades)
{
    return {&fades.x, &fades.y, &fades.z};
}

std::array<const AxisFade*, 3> axesOf(const FadeSettings& fades)
{
    return {&fades.x, &fades.y, &fades.z};
}
} // namespace

// Makes 21 separate property writes, seven for each of three axes, whether or not a value differs
// from the stored one. For example, i = 1 takes fades.y and writes it under the fade_y names.
void detail::writeFades(ReaderBase& reader, const FadeSettings& fades, juce::UndoManager* um)
{
    const auto axes = axesOf(fades);
    for (std::size_t i = 0; i < axes.size(); ++i)
    {
        const auto& fade = *axes[i];
        const auto& id = fadeIds()[i];
        reader.setProperty(id.fadeInOut, fade.fadeInOut, um);
        reader.setProperty(id.lowerEnabled, fade.lowerEnabled, um);
        reader.setProperty(id.lowerStart, fade.lowerStart, um);
        reader.setProperty(id.lowerStop, fade.lowerStop, um);
        reader.setProperty(id.upperEnabled, fade.upperEnabled, um);
        reader.setProperty(id.upperStart, fade.upperStart, um);
        reader.setProperty(id.upperStop, fade.upperStop, um);
    }
}

// The inverse of writeFades: it fills a local struct through pointers to its axes and returns it
// by value, so the result is a snapshot that does not follow later changes of the tree.
FadeSettings detail::readFades(const ReaderBase& reader)
{
    FadeSettings fades;
    const auto axes = axesOf(fades);
    for (std::size_t i = 0; i < axes.size(); ++i)
    {
        auto& fade = *axes[i];
        const auto& id = fadeIds()[i];
        fade.fadeInOut = reader.getProperty<bool>(id.fadeInOut);
        fade.lowerEnabled = reader.getProperty<bool>(id.lowerEnabled);
        fade.lowerStart = reader.getProperty<float>(id.lowerStart);
        fade.lowerStop = reader.getProperty<float>(id.lowerStop);
        fade.upperEnabled = reader.getProperty<bool>(id.upperEnabled);
        fade.upperStart = reader.getProperty<float>(id.upperStart);
        fade.upperStop = reader.getProperty<float>(id.upperStop);
    }
    return fades;
}

// The fallback is the disabled kind, so a system with an unreadable type is not taken for a
// working one.
PerformerSystemKind PerformerSystemReader::getType() const
{
    return readEnum(*this, ids::PERFORMER_SYSTEM::type, PerformerSystemKind::disabled);
}

Count<256> PerformerSystemReader::getAssignedSpeakersCount() const
{
    return readSpeakerCount(*this, ids::PERFORMER_SYSTEM::assignedSpeakersCount);
}

Count<256> PerformerSystemReader::getMaxSpeakersCount() const
{
    return readSpeakerCount(*this, ids::PERFORMER_SYSTEM::maxSpeakersCount);
}

// Every write passes a null undo manager, so filling a system cannot be undone step by step. The
// uuid is overwritten too, so the system takes on the identity held in the struct.
void PerformerSystemReader::setFromDto(const dtos::venue::system::PerformerSystemDto& dto)
{
    setUuid(dto.uuid);
    setName(dto.name, nullptr);
    setType(dto.type, nullptr);
    setSizeMultiplier(dto.sizeMultiplier, nullptr);
    setAssignedSpeakersCount(dto.assignedSpeakersCount, nullptr);
    setMaxSpeakersCount(dto.maxSpeakersCount, nullptr);
    setVenueLayer(dto.venueLayer, nullptr);
    setSystemToAlignTo(dto.systemToAlignTo, nullptr);
    setFades(dto.fades, nullptr);
}

SpatialSystemKind SpatialSystemReader::getType() const
{
    return readEnum(*this, ids::SPATIAL_SYSTEM::type, SpatialSystemKind::disabled);
}

Count<256> SpatialSystemReader::getAssignedSpeakersCount() const
{
    return readSpeakerCount(*this, ids::SPATIAL_SYSTEM::assignedSpeakersCount);
}

Count<256> SpatialSystemReader::getMaxSpeakersCount() const
{
    return readSpeakerCount(*this, ids::SPATIAL_SYSTEM::maxSpeakersCount);
}

// Differs from the performer version in having no venue layer and no system to align to.
void SpatialSystemReader::setFromDto(const dtos::venue::system::SpatialSystemDto& dto)
{
    setUuid(dto.uuid);
    setName(dto.name, nullptr);
    setType(dto.type, nullptr);
    setAssignedSpeakersCount(dto.assignedSpeakersCount, nullptr);
    setMaxSpeakersCount(dto.maxSpeakersCount, nullptr);
    setSizeMultiplier(dto.sizeMultiplier, nullptr);
    setFades(dto.fades, nullptr);
}

SystemsReader::SystemsReader()
    : Reader(createDefaultVenueSystemsTree())
{
}

// Looks the collection up on each call and wraps it in a new reader, so nothing is cached and the
// result edits this tree.
PerformerSystemsCollectionReader SystemsReader::getPerformerSystems() const
{
    return PerformerSystemsCollectionReader(
        findUuidCollection(getValueTree(), collections::PERFORMER_SYSTEMS));
}

SpatialSystemsCollectionReader SystemsReader::getSpatialSystems() const
{
    return SpatialSystemsCollectionReader(findUuidCollection(getValueTree(), collections::SPATIAL_SYSTEMS));
}

} // namespace selvane::vt::venue

namespace selvane::vt
{

juce::ValueTree createDefaultVenueSystemsTree()
{
    // Both collections must be in place before the systems are added, because the getters below
    // find them by searching the children of this tree.
    auto tree = createTree(SystemsType{});
    tree.appendChild(createTree(UuidCollection(collections::PERFORMER_SYSTEMS)), nullptr);
    tree.appendChild(createTree(UuidCollection(collections::SPATIAL_SYSTEMS)), nullptr);

    // Shares the node with tree, so the systems added through this reader are part of the tree
    // returned at the end.
    const venue::SystemsReader systems(tree);

    dtos::venue::system::PerformerSystemDto performer;
    performer.uuid = juce::Uuid();
    performer.type = PerformerSystemKind::mainSpaced;
    performer.assignedSpeakersCount = Count<256>(0);
    // Has to be set, since the struct starts at 0 and would give a system that allows no
    // loudspeakers.
    performer.maxSpeakersCount = Count<256>::max;
    performer.sizeMultiplier = 1.0f;
    systems.getPerformerSystems().add(performer);

    dtos::venue::system::SpatialSystemDto spatial;
    spatial.uuid = juce::Uuid();
    // createSpatialSystem() refuses this kind, so a new venue gets its main spatial system here.
    spatial.type = SpatialSystemKind::main;
    spatial.assignedSpeakersCount = Count<256>(0);
    spatial.maxSpeakersCount = Count<256>::max;
    spatial.sizeMultiplier = 1.0f;
    systems.getSpatialSystems().add(spatial);

    return tree;
}

} // namespace selvane::vt

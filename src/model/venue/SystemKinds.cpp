/*
 * Sets how many loudspeakers a kind of system accepts and creates systems with that limit stored
 * in them. Assignment later compares against the stored limit, not against the kind, so the two
 * have to be kept in step when a kind changes. Creation fills a record and hands it to the
 * collection. The remaining functions read a system's fades and sort fade property names into
 * flags and numbers.
 */
#include "model/venue/SystemKinds.h"

#include <array>

namespace selvane::vt::venue
{

Count<256> getMaxAssignableSpeakers(PerformerSystemKind kind)
{
    // There is no default label, so compilers that check enum switches can point out a kind added
    // later. Until it gets a case, such a kind takes the maximum of 256.
    switch (kind)
    {
    case PerformerSystemKind::mainStereo:
    case PerformerSystemKind::nearStereo:
    case PerformerSystemKind::fillStereo:
        return Count<256>(2);
    case PerformerSystemKind::nearMono:
    case PerformerSystemKind::fillMono:
        return Count<256>(1);
    // A limit of 0 makes hasFreeSpeakerSlot false and assignment refuse newcomers.
    case PerformerSystemKind::disabled:
        return Count<256>(0);
    case PerformerSystemKind::mainSpaced:
    case PerformerSystemKind::subSpaced:
    case PerformerSystemKind::subMono: // a mono sub feeds any number of boxes
    case PerformerSystemKind::nearSpaced:
    case PerformerSystemKind::precedence:
    case PerformerSystemKind::fillSpaced:
        break;
    }
    return Count<256>::max;
}

Count<256> getMaxAssignableSpeakers(SpatialSystemKind kind)
{
    switch (kind)
    {
    case SpatialSystemKind::fillMono:
        return Count<256>(1);
    case SpatialSystemKind::fillStereo:
        return Count<256>(2);
    case SpatialSystemKind::disabled:
        return Count<256>(0);
    case SpatialSystemKind::main:
    case SpatialSystemKind::fillSpaced:
    case SpatialSystemKind::sub:
        break;
    }
    return Count<256>::max;
}

PerformerSystemReader createPerformerSystem(PerformerSystemsCollectionReader& systems,
                                            PerformerSystemKind kind)
{
    dtos::venue::system::PerformerSystemDto dto;
    dto.uuid = juce::Uuid();
    dto.type = kind;
    dto.assignedSpeakersCount = Count<256>(0);
    dto.maxSpeakersCount = getMaxAssignableSpeakers(kind);
    // Precedence systems alone start with fading switched on, for all three axes; other kinds keep
    // the record's own fade defaults.
    if (kind == PerformerSystemKind::precedence)
    {
        dto.fades.x.fadeInOut = true;
        dto.fades.y.fadeInOut = true;
        dto.fades.z.fadeInOut = true;
    }
    dto.sizeMultiplier = 1.0f;
    return systems.addSystem(dto);
}

std::optional<SpatialSystemReader> createSpatialSystem(SpatialSystemsCollectionReader& systems,
                                                       SpatialSystemKind kind)
{
    // A main system cannot be made through this function; the empty result means the collection
    // was not changed.
    if (kind == SpatialSystemKind::main)
        return std::nullopt;
    if (kind == SpatialSystemKind::sub)
    {
        // At most one sub is allowed, so an existing one ends the creation before a record is
        // built. A system whose type cannot be read gives an empty optional, which does not equal
        // sub and so does not block a new one.
        for (const auto system : systems)
            if (system.tryGetProperty<SpatialSystemKind>(ids::SPATIAL_SYSTEM::type) == SpatialSystemKind::sub)
                return std::nullopt;
    }

    dtos::venue::system::SpatialSystemDto dto;
    dto.uuid = juce::Uuid();
    dto.type = kind;
    dto.assignedSpeakersCount = Count<256>(0);
    dto.maxSpeakersCount = getMaxAssignableSpeakers(kind);
    dto.sizeMultiplier = 1.0f;
    return systems.addSystem(dto);
}

FadeProperties readFadeProperties(const juce::ValueTree& systemTree)
{
    return detail::readFades(ReaderBase(systemTree));
}

std::optional<FadePropertyKind> getFadePropertyKind(const juce::Identifier& property)
{
    namespace f = ids::VENUE_SYSTEMS;
    // Three flags for each of three axes. The arrays hold pointers to the shared identifiers, so
    // nothing is copied, and their sizes have to grow with any name added.
    static const std::array<const juce::Identifier*, 9> flags{
        &f::fade_x_fade_in_out, &f::fade_x_lower_enabled, &f::fade_x_upper_enabled,
        &f::fade_y_fade_in_out, &f::fade_y_lower_enabled, &f::fade_y_upper_enabled,
        &f::fade_z_fade_in_out, &f::fade_z_lower_enabled, &f::fade_z_upper_enabled};
    // Four limits per axis: start and stop of the lower and of the upper fade.
    static const std::array<const juce::Identifier*, 12> numbers{
        &f::fade_x_lower_start, &f::fade_x_lower_stop, &f::fade_x_upper_start, &f::fade_x_upper_stop,
        &f::fade_y_lower_start, &f::fade_y_lower_stop, &f::fade_y_upper_start, &f::fade_y_upper_stop,
        &f::fade_z_lower_start, &f::fade_z_lower_stop, &f::fade_z_upper_start, &f::fade_z_upper_stop};

    for (const auto* flag : flags)
        if (*flag == property)
            return FadePropertyKind::flag;
    for (const auto* number : numbers)
        if (*number == property)
            return FadePropertyKind::number;
    // Reached for any property that is not one of the 21 fade names, so callers can use the empty
    // result to tell fades from other properties.
    return std::nullopt;
}

} // namespace selvane::vt::venue

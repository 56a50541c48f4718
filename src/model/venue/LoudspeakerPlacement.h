#pragma once

// New loudspeakers: the record every new loudspeaker starts from, and the aim point of one placed
// by a position and two aiming angles.

#include "model/venue/VenueDtos.h"

namespace selvane::vt::venue
{

/** A new uuid at the origin aiming at the origin; number 1, an empty name, enabled, group and
    layer "Default", aquamarine, a medium point source with a wall icon, first order, no output
    channel (-1), no systems, every offset, gain and delay 0, acoustics and tvl disabled,
    acoustics height 1. */
dtos::venue::LoudspeakerDto makeDefaultLoudspeaker();

/** pi / 180 as the nearest single-precision value. */
inline constexpr float degreesToRadians = 0.017453292f;

/** The point one unit from `position` in the aiming direction, in single precision. The
    horizontal angle turns from -y (0) towards +x (90); the vertical angle rises from the
    horizontal plane (90 aims straight up). */
Vec3 aimPointFor(Vec3 position, float horizontal_deg, float vertical_deg);

} // namespace selvane::vt::venue

/*
 * Builds the starting record for a new loudspeaker and turns two aiming angles into a point in
 * space.
 */
#include "model/venue/LoudspeakerPlacement.h"

#include <cmath>

namespace selvane::vt::venue
{

dtos::venue::LoudspeakerDto makeDefaultLoudspeaker()
{
    dtos::venue::LoudspeakerDto dto;
    dto.uuid = juce::Uuid();
    dto.num = 1;
    dto.name = juce::String();
    dto.status = LoudspeakerStatus::enabled;
    dto.group = "Default";
    dto.layer = "Default";
    dto.colour = juce::Colours::aquamarine;
    dto.type = LoudspeakerKind::point;
    dto.icon = LoudspeakerIcon::wall;
    dto.size = LoudspeakerSize::medium;
    dto.order = LoudspeakerOrder::first;
    dto.rezereredStatus = RezereredStatus::disabled;
    dto.rezereredHeight = 1;
    dto.tvlStatus = TvlStatus::disabled;
    dto.outputChannel = -1;
    return dto;
}

Vec3 aimPointFor(Vec3 position, float horizontal_deg, float vertical_deg)
{
    // The 90 degree shift makes 0 point along -y, because the unshifted formula starts at +x. From
    // position (1, 2, 3), angles 90 and 0 give (2, 2, 3), within rounding.
    const float h = (horizontal_deg + -90.0f) * degreesToRadians;
    const float v = vertical_deg * degreesToRadians;
    const float cosV = std::cos(v);
    const Vec3 direction{std::cos(h) * cosV, std::sin(h) * cosV, std::sin(v)};
    return position + direction;
}

} // namespace selvane::vt::venue

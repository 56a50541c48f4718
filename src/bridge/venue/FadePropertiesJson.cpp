/*
 * Builds a nested JSON object from the fade settings, one inner object of the same shape for each
 * axis.
 */
#include "bridge/venue/FadePropertiesJson.h"

namespace selvane
{

namespace
{
// The start and stop limits are written even when their enabled flag is off, so an axis has the
// same seven members in each case.
rapidjson::Value axisToJson(const vt::venue::AxisFade& fade, documents::Allocator& allocator)
{
    rapidjson::Value axis(rapidjson::kObjectType);
    axis.AddMember("fadeInOut", fade.fadeInOut, allocator);
    axis.AddMember("lowerEnabled", fade.lowerEnabled, allocator);
    axis.AddMember("lowerStart", documents::number(fade.lowerStart), allocator);
    axis.AddMember("lowerStop", documents::number(fade.lowerStop), allocator);
    axis.AddMember("upperEnabled", fade.upperEnabled, allocator);
    axis.AddMember("upperStart", documents::number(fade.upperStart), allocator);
    axis.AddMember("upperStop", documents::number(fade.upperStop), allocator);
    return axis;
}
} // namespace

// AddMember moves each axis object in rather than copying it, so the inner and outer objects must
// share one allocator.
rapidjson::Value fadePropertiesToJson(const vt::venue::FadeProperties& fades, documents::Allocator& allocator)
{
    rapidjson::Value object(rapidjson::kObjectType);
    object.AddMember("x", axisToJson(fades.x, allocator), allocator);
    object.AddMember("y", axisToJson(fades.y, allocator), allocator);
    object.AddMember("z", axisToJson(fades.z, allocator), allocator);
    return object;
}

} // namespace selvane

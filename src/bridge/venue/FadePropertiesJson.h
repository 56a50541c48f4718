#pragma once

// The "fadeProperties" object of a system in "systems.json".

#include "bridge/venue/DocumentValues.h"
#include "model/venue/SystemKinds.h"

namespace selvane
{

/** {"x": {...}, "y": {...}, "z": {...}}, each axis with "fadeInOut", "lowerEnabled",
    "lowerStart", "lowerStop", "upperEnabled", "upperStart", "upperStop" in this order. */
rapidjson::Value fadePropertiesToJson(const vt::venue::FadeProperties& fades,
                                      documents::Allocator& allocator);

} // namespace selvane

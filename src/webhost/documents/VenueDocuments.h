#pragma once

// The venue documents: "boundaries.json" (the venue's box), "venue_toplevel.json" (the same box
// under "boundaries") and "venueLayers.json" (the layers in collection order with placement and
// outline). Numbers are single-precision values widened to double; one that is not finite is
// written as 0 so that the document is never cut short. A layer colour is written as lower-case
// ARGB hexadecimal without leading zeros ("#3399FF" gives "ff3399ff"), a layer type text outside
// its table as "unknown" (logged once per layer and text).
//
// Message thread only.

#include "bridge/kit/Json.h"
#include "model/venue/VenueReader.h"

#include <rapidjson/document.h>

namespace selvane
{

/** {"x": {"min", "max"}, "y": ..., "z": ...}: the two stored corners, unchecked. */
rapidjson::Document writeBoundaries(const vt::BoundariesReader& boundaries);
/** The same for the venue's BOUNDARIES child, read without making a boundaries reader (each
    of those subscribes to the event queue). */
rapidjson::Document writeBoundaries(const vt::VenueReader& venue);

/** {"boundaries": {...}}. */
rapidjson::Document writeVenueTopLevel(const vt::VenueReader& venue);

/** {"layers": [...]}, one layer object per layer in collection order. */
rapidjson::Document writeVenueLayers(const vt::VenueLayersReader& layers);

/** One layer: "name", "uuid", "colour", "type", "position", "rotation", "points". */
rapidjson::Value writeVenueLayer(const vt::VenueLayerReader& layer, web::JsonAllocator& allocator);

/** The colour text as the page reads it: the hexadecimal digits of "ff" and the stored text,
    the last eight of them as ARGB, lower case, no leading zeros. */
juce::String layerColourText(const juce::var& stored);

} // namespace selvane

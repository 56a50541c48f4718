#pragma once

// "sources.json": the immersive sources as the page shows them, one object per source in the
// order of the SOURCES collection, each with its 22 keys in a fixed order. Performer sources are
// reported on the stage (StageGeometry.h); the stored positions are never changed here.
//
// Stored values the program itself never writes do not stop the document: an enumerated text
// outside its table is written as the new-source default's text (logged once per source, property
// and text), a number that is not finite as 0.
//
// Message thread only.

#include "model/immersive/SourcesReader.h"
#include "model/venue/VenueReader.h"
#include "webhost/documents/StageGeometry.h"

#include <rapidjson/document.h>

namespace selvane
{

/** The document for the sources and the stage (a default polygon for a venue without one). */
rapidjson::Document writeSources(const vt::immersive::SourcesReader& sources, const Polygon& stage);

/** The stage of the venue's layers (findStagePolygon), then writeSources. */
rapidjson::Document writeSourcesOfVenue(const vt::immersive::SourcesReader& sources,
                                        const vt::VenueReader& venue);

} // namespace selvane

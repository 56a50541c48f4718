#pragma once

// The VENUE tree and everything below it: boundaries, layers and points, systems, the venue
// model and the loudspeakers.

#include "model/venue/LoudspeakerTree.h"
#include "model/venue/SystemReaders.h"
#include "model/venue/VenueLayerReaders.h"
#include "model/venue/VenueReader.h"

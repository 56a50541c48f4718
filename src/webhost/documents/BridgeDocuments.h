#pragma once

// Hands the bridges' documents to the resource provider. The venue documents and "sources.json"
// are written by this folder's writers over the venue that the venue bridge follows; the others
// are the bridges' own. A bridge left out leaves its documents without a writer (no answer).
//
// The bridges must outlive the provider's use of them.

#include "bridge/audio/AudioTestInterface.h"
#include "bridge/audio/MainControlsInterface.h"
#include "bridge/channels/ChannelsInterface.h"
#include "bridge/core/CoreConnectionInterface.h"
#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/SystemsInterface.h"
#include "bridge/venue/VenueInterface.h"
#include "bridge/venue/VenueModelInterface.h"
#include "model/immersive/SourcesReader.h"
#include "webhost/documents/DocumentProvider.h"

#include <functional>

namespace selvane
{

struct BridgeDocumentSources
{
    const ChannelsInterface* channels = nullptr;
    const VenueInterface* venue = nullptr;
    const LoudspeakersInterface* loudspeakers = nullptr;
    const VenueModelInterface* venueModel = nullptr;
    const SystemsInterface* systems = nullptr;
    const AudioTestInterface* audioTest = nullptr;
    const MainControlsInterface* mainControls = nullptr;
    const CoreConnectionInterface* coreConnection = nullptr;
    /** The sources the sources bridge follows; "sources.json" also needs the venue bridge. */
    std::function<vt::immersive::SourcesReader()> sources;
};

void addBridgeDocuments(DocumentProvider& provider, const BridgeDocumentSources& bridges);

} // namespace selvane

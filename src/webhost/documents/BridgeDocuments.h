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
#include "bridge/osc/OSCInterface.h"
#include "bridge/show/ShowManagementInterface.h"
#include "bridge/snapshots/SnapshotsInterface.h"
#include "bridge/sources/SourcesInterface.h"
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
    const ShowManagementInterface* showManagement = nullptr;
    const SnapshotsInterface* snapshots = nullptr;
    const OSCInterface* osc = nullptr;
    /** The sources the sources bridge follows; "sources.json" also needs the venue bridge. */
    std::function<vt::immersive::SourcesReader()> sources;

    /** The sources that `bridge` follows, for `sources`. */
    static std::function<vt::immersive::SourcesReader()> of(const SourcesInterface& bridge)
    {
        return [&bridge] { return bridge.getSourcesReader(); };
    }
};

void addBridgeDocuments(DocumentProvider& provider, const BridgeDocumentSources& bridges);

} // namespace selvane

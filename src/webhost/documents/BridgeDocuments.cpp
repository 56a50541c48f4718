/*
 * Registers a writer with the provider for each document whose bridge is present. Nothing is
 * written at this point: the writers keep raw bridge pointers and ask the bridge anew whenever the
 * provider calls them, so an answer shows the state at the time of the request.
 */
#include "webhost/documents/BridgeDocuments.h"

#include "webhost/documents/SourcesDocument.h"
#include "webhost/documents/VenueDocuments.h"

namespace selvane
{

namespace
{
// Pairs a bridge with one of its const getters, so that documents which differ only in name and
// getter share the null check.
template <typename Bridge>
void add(DocumentProvider& provider, std::string_view name, const Bridge* bridge,
         rapidjson::Document (Bridge::*writer)() const)
{
    if (bridge != nullptr)
        provider.setDocument(name, [bridge, writer] { return (bridge->*writer)(); });
}
} // namespace

void addBridgeDocuments(DocumentProvider& provider, const BridgeDocumentSources& bridges)
{
    add(provider, "inputChannels.json", bridges.channels, &ChannelsInterface::getInputChannelsState);
    add(provider, "outputChannels.json", bridges.channels, &ChannelsInterface::getOutputChannelsState);
    // These documents are built from the venue reader, so without a venue bridge none of them is
    // registered, not even "sources.json" when `sources` is set.
    if (const auto* venue = bridges.venue)
    {
        // An empty function would throw when called, so it is checked here, once. The writer holds
        // its own copy, and the caller's struct may go away afterwards.
        if (bridges.sources)
            provider.setDocument("sources.json", [venue, sources = bridges.sources]
                                 { return writeSourcesOfVenue(sources(), venue->getVenueReader()); });
        // The reader is fetched inside the writer, not captured, so each request uses the one the
        // bridge returns at that moment.
        provider.setDocument("venue_toplevel.json",
                             [venue] { return writeVenueTopLevel(venue->getVenueReader()); });
        provider.setDocument("boundaries.json", [venue] { return writeBoundaries(venue->getVenueReader()); });
        provider.setDocument("venueLayers.json",
                             [venue] { return writeVenueLayers(venue->getVenueReader().getVenueLayers()); });
    }
    add(provider, "loudspeakers.json", bridges.loudspeakers, &LoudspeakersInterface::getLoudspeakersState);
    add(provider, "venueModel.json", bridges.venueModel, &VenueModelInterface::getModelState);
    add(provider, "systems.json", bridges.systems, &SystemsInterface::getSystemsState);
    add(provider, "audioTest.json", bridges.audioTest, &AudioTestInterface::getAudioTestState);
    add(provider, "mainControls.json", bridges.mainControls, &MainControlsInterface::getMainControlsState);
    add(provider, "coreConnection.json", bridges.coreConnection,
        &CoreConnectionInterface::getCoreConnectionState);
    add(provider, "show.json", bridges.showManagement, &ShowManagementInterface::getShowState);
    add(provider, "snapshots.json", bridges.snapshots, &SnapshotsInterface::getSnapshotsState);
    add(provider, "osc.json", bridges.osc, &OSCInterface::getOscState);
}

} // namespace selvane

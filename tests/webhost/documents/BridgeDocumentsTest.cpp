// Each bridge document name reaches its own writer, and the documents follow the current show.

#include "webhost/documents/BridgeDocuments.h"
#include "webhost/documents/DocumentTestSupport.h"
#include "webhost/documents/SourcesDocument.h"
#include "webhost/documents/VenueDocuments.h"

#include "bridge/support/RecordingEventSink.h"
#include "show/support/ManagerTestSupport.h"

#include <gtest/gtest.h>

namespace selvane
{
namespace
{

// The fallback differs from the one in served(), so a document that was refused here cannot
// compare equal to one that got no answer there.
std::string text(const rapidjson::Document& document)
{
    return test::servedText(document).value_or("<refused>");
}

// Adds the leading slash that the provider expects of a path, so the tests can use bare document
// names.
std::string served(DocumentProvider& provider, const char* name)
{
    const auto resource = provider.getResource(juce::String("/") + name);
    if (!resource)
        return "<none>";
    // The length is passed along because the bytes are a block of data, not a terminated string.
    return std::string(reinterpret_cast<const char*>(resource->data.data()), resource->data.size());
}

TEST(BridgeDocuments, EachNameIsAnsweredByItsBridgeForTheCurrentShow)
{
    test::ManagerRig rig;
    // The show is opened before the bridges are made, so that they and the expected texts below
    // refer to the same current show.
    rig.manager->openNewShow();
    ChannelsInterface channels(*rig.manager);
    VenueInterface venue(*rig.manager);
    LoudspeakersInterface loudspeakers(*rig.manager);
    VenueModelInterface venueModel(*rig.manager);
    SystemsInterface systems(*rig.manager);
    AudioTestInterface audioTest(*rig.manager);
    MainControlsInterface mainControls(*rig.manager);
    SourcesInterface sourcesBridge(*rig.manager);
    ShowManagementInterface showManagement(*rig.manager, rig.dialogs);
    SnapshotsInterface snapshots(*rig.manager);
    test::RecordingEventSink oscEvents;
    OSCInterface osc(oscEvents, *rig.manager);
    DocumentProvider provider(*rig.manager);
    // The bridges are handed over by address. They are declared before the provider and therefore
    // destroyed after it, an order to keep when another bridge is added.
    addBridgeDocuments(provider, {.channels = &channels,
                                  .venue = &venue,
                                  .loudspeakers = &loudspeakers,
                                  .venueModel = &venueModel,
                                  .systems = &systems,
                                  .audioTest = &audioTest,
                                  .mainControls = &mainControls,
                                  .showManagement = &showManagement,
                                  .snapshots = &snapshots,
                                  .osc = &osc,
                                  .sources = BridgeDocumentSources::of(sourcesBridge)});

    auto sources = rig.manager->getCurrentShow()->getImmersiveReader().getSources();
    // This performer is stored at x 30 but expected at x 1.0 in the document, so the test also
    // shows that the served position is the one brought to the stage, not the stored one.
    sources.addSourceWithPosition({30.0f, 0.0f, 1.0f}).setType(SourceKind::performer, nullptr);
    const auto venueReader = rig.manager->getCurrentShow()->getVenueReader();

    // Each line compares the answer under a name with the text its own bridge or writer gives
    // directly. A name wired to the wrong bridge shows up as a difference in the text.
    EXPECT_EQ(served(provider, "inputChannels.json"), text(channels.getInputChannelsState()));
    EXPECT_EQ(served(provider, "outputChannels.json"), text(channels.getOutputChannelsState()));
    EXPECT_EQ(served(provider, "sources.json"), text(writeSourcesOfVenue(sources, venueReader)));
    // The line above compares two results of the same writer, which would agree even if neither
    // moved the source. The fixed numbers settle what the position has to be.
    EXPECT_NE(served(provider, "sources.json").find(R"("position":{"x":1.0,"y":0.0,"z":1.0})"),
              std::string::npos);
    EXPECT_EQ(served(provider, "venue_toplevel.json"), text(writeVenueTopLevel(venueReader)));
    EXPECT_EQ(served(provider, "boundaries.json"), text(writeBoundaries(venueReader)));
    EXPECT_EQ(served(provider, "venueLayers.json"), text(writeVenueLayers(venueReader.getVenueLayers())));
    EXPECT_EQ(served(provider, "loudspeakers.json"), text(loudspeakers.getLoudspeakersState()));
    EXPECT_EQ(served(provider, "venueModel.json"), text(venueModel.getModelState()));
    EXPECT_EQ(served(provider, "systems.json"), text(systems.getSystemsState()));
    EXPECT_EQ(served(provider, "audioTest.json"), text(audioTest.getAudioTestState()));
    EXPECT_EQ(served(provider, "mainControls.json"), text(mainControls.getMainControlsState()));
    EXPECT_EQ(served(provider, "show.json"), text(showManagement.getShowState()));
    EXPECT_EQ(served(provider, "snapshots.json"), text(snapshots.getSnapshotsState()));
    EXPECT_EQ(served(provider, "osc.json"), text(osc.getOscState()));
    EXPECT_EQ(served(provider, "coreConnection.json"), "<none>"); // no bridge given

    rig.manager->closeShow();
    // Closing a show may leave a question about saving it. It is answered only when one is
    // waiting, and discarding the changes lets the closing go on before the last request is made.
    if (rig.prompt.count() > 0)
        rig.prompt.answer(SaveAnswer::discard);
    // The venue bridge falls back to its default venue: the default stage with a new uuid.
    EXPECT_NE(served(provider, "venueLayers.json").find(R"("name":"Stage")"), std::string::npos);
}

} // namespace
} // namespace selvane

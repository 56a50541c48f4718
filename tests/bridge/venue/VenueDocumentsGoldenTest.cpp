// The five venue documents, for no show and for a show changed through the page, against
// checked-in texts with their uuids masked. SELVANE_WRITE_GOLDEN=1 writes the texts anew (for a
// deliberate change of a document; review the difference before committing it).

#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/SystemsInterface.h"
#include "bridge/venue/VenueBridgeRig.h"
#include "bridge/venue/VenueInterface.h"
#include "bridge/venue/VenueModelInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace selvane;
using namespace selvane::test;

namespace
{
// The bridges stand on a manager without a show; a test that wants one opens it itself. The
// bridges are members, so they already exist at that point and have to pick the show up.
class VenueDocuments : public ::testing::Test
{
protected:
    /** Each document's golden file and the text it has now. */
    void expectGolden(const juce::String& prefix)
    {
        // Each name becomes part of a file name, and each function builds its text when the loop
        // reaches it, so the documents show the state at the time of the call.
        const std::pair<const char*, std::function<std::string()>> documents[]{
            {"loudspeakers", [&] { return documentText(loudspeakers.getLoudspeakersState()); }},
            {"systems", [&] { return documentText(systems.getSystemsState()); }},
            {"venueLayers", [&] { return documentText(venue.getVenueLayersState()); }},
            {"boundaries", [&] { return documentText(venue.getBoundariesState()); }},
            {"venueModel", [&] { return documentText(model.getModelState()); }},
        };
        for (const auto& [name, text] : documents)
        {
            // The prefix "no-show" and the name "systems" give "venue/no-show-systems.json".
            const auto file = "venue/" + prefix + "-" + name + ".json";
            // Uuids made during a run differ from one run to the next, so unmasked texts could
            // never match a stored one.
            const auto masked = maskUuids(text());
            // The variable's presence decides, not its value: setting it to 0 writes the files as
            // well. The comparison below runs in either case.
            if (std::getenv("SELVANE_WRITE_GOLDEN") != nullptr)
                juce::File(SELVANE_TEST_DATA_DIR).getChildFile(file).replaceWithText(masked + "\n");
            // An expectation rather than an assertion, so that one differing document doesn't keep
            // the others from being compared.
            EXPECT_EQ(masked, goldenText(file)) << file;
        }
    }

    // The order of these members matters: the bridges are initialised from the rig's manager and
    // the harnesses from the bridges. Destruction runs the other way round, so no harness outlives
    // its bridge and no bridge the rig.
    ManagerRig rig;
    LoudspeakersInterface loudspeakers{*rig.manager};
    SystemsInterface systems{*rig.manager};
    VenueInterface venue{*rig.manager};
    VenueModelInterface model{*rig.manager};
    BridgeHarness speakerCalls{loudspeakers};
    BridgeHarness systemCalls{systems};
    BridgeHarness venueCalls{venue};
    BridgeHarness modelCalls{model};
};

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

TEST_F(VenueDocuments, WithoutAShow)
{
    expectGolden("no-show");
}

TEST_F(VenueDocuments, ForAChangedShow)
{
    rig.manager->openNewShow();
    const auto show = rig.manager->getShow().getVenueReader();

    // The call takes one argument, the list of loudspeakers, hence the doubled brackets around the
    // two objects.
    speakerCalls.call("addLoudspeakers", R"([[
        {"position": {"x": 1, "y": 2, "z": 3}, "orientation": {"vertical": 0, "horizontal": 90}},
        {"position": {"x": -4, "y": 0.1, "z": 2.5}, "orientation": {"vertical": 30, "horizontal": 45}}]])");
    // The page gave no uuids, so they are read back from the show for the calls that follow.
    const auto first = quoted(show.getLoudspeakers()[0].getUuid().toString());
    const auto second = quoted(show.getLoudspeakers()[1].getUuid().toString());
    // The doubled escapes leave \" in the JSON text, so the name itself holds quotation marks, and
    // also a letter outside ASCII. The golden text thus pins how both are written.
    speakerCalls.call("setLoudspeakerName", "[" + first + ", \"Left \\\"main\\\" \u00e9\"]");
    speakerCalls.call("setLoudspeakerOutputChannel", "[" + first + ", 3]");
    speakerCalls.call("setLoudspeakerGain", "[" + second + ", -96]");
    speakerCalls.call("setLoudspeakerType", "[" + second + ", \"sub\"]");

    systemCalls.call("addPerformerSystem", "[\"Performer-Precedence\"]");
    systemCalls.call("addSpatialSystem", "[\"Spatial-Fill-Stereo\"]");
    // One system of each kind was added, yet index 1 is read in both lists: a new show already
    // holds one performer and one spatial system, and the added ones come after them.
    const auto main = quoted(show.getSystems().getPerformerSystems()[0].getUuid().toString());
    const auto precedence = quoted(show.getSystems().getPerformerSystems()[1].getUuid().toString());
    const auto fill = quoted(show.getSystems().getSpatialSystems()[1].getUuid().toString());
    systemCalls.call("setPerformerSystemName", "[" + main + ", \"Main\"]");
    systemCalls.call("setPerformerSystemToAlignTo", "[" + precedence + ", " + main + "]");
    // Neither 1.2 here nor 0.1 below has an exact binary form, so the golden text also pins how
    // such numbers are rounded when written.
    systemCalls.call("setSpatialSystemSizeMultiplier", "[" + fill + ", 1.2]");
    systemCalls.call("setSpatialSystemPropertyFloat", "[" + fill + ", \"fade-y-upper-start\", 0.1]");
    speakerCalls.call("setLoudspeakerImmersivePerformerSystem", "[" + first + ", " + main + "]");
    speakerCalls.call("setLoudspeakerImmersiveSpatialSystem", "[" + second + ", " + fill + "]");

    venueCalls.call("setVenueBoundaries", "[-10, -5, 0, 10, 5, 8.5]");
    venueCalls.call("addVenueLayer", "[\"audience\"]");
    // Layers are addressed by index, not by uuid. The added layer is number 1, and the calls below
    // rely on that.
    venueCalls.call("setVenueLayerPosition", "[1, 0, 4, 0.5]");
    // The four numbers after the index are a quaternion for a quarter turn, of unit length to four
    // places: 0.7071 squared, twice, is 0.99998.
    venueCalls.call("setVenueLayerRotation", "[1, 0.7071, 0, 0, 0.7071]");
    venueCalls.call("setVenueLayerPoints", "[1, [[-3, 2], [3, 2], [3, 8], [-3, 8], [0, 9]]]");
    venueCalls.call("setVenueLayerName", "[1, \"Stalls\"]");

    modelCalls.call("setVenueModel", R"(["model-7", "data:model/gltf-binary;base64,AAAA", "hall.glb"])");
    modelCalls.call("setVenueModelScale", "[1.5, 1.5, 0.1]");

    expectGolden("changed-show");
}

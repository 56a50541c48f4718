// The systems bridge through the page's calls: adding, removing and configuring systems,
// "systems.json", announcements, the speaker counts kept with the loudspeakers bridge, and calls
// that must change nothing.

#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/SystemsInterface.h"
#include "bridge/venue/VenueBridgeRig.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{
// Wraps the text in quotes without escaping it, so it suits only text free of quotes and
// backslashes, such as uuids and kind names. Names with other content need real JSON quoting.
juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}

// Both bridges work on the same show manager, so a system added through one can be given
// loudspeakers through the other. The announcement counter hears the systems bridge alone. Member
// order matters: the bridges hold the rig's manager and the harnesses hold the bridges, so each
// must be declared after what it refers to.
class SystemsBridge : public ::testing::Test
{
protected:
    SystemsBridge()
    {
        // The show is opened before the listener is attached and the counter is cleared
        // afterwards, so every test starts at 0 announcements with a new show's default systems.
        rig.manager->openNewShow();
        bridge.addListener(&announcements);
        announcements.clear();
    }
    // The bridge must let go of the counter first: members are destroyed in reverse order, so the
    // counter, declared last, goes while the bridge still exists.
    ~SystemsBridge() override { bridge.removeListener(&announcements); }

    // Asks the manager on each call instead of keeping a reader, so a test that replaces the show
    // reads the current one.
    vt::VenueReader venue() { return rig.manager->getShow().getVenueReader(); }
    vt::venue::PerformerSystemsCollectionReader performer()
    {
        return venue().getSystems().getPerformerSystems();
    }
    vt::venue::SpatialSystemsCollectionReader spatial() { return venue().getSystems().getSpatialSystems(); }
    // Relies on new systems being appended, and on the collection not being empty, since size() -
    // 1 has no valid index then.
    juce::String lastPerformer() { return performer()[performer().size() - 1].getUuid().toString(); }
    juce::String lastSpatial() { return spatial()[spatial().size() - 1].getUuid().toString(); }

    // The call itself gives no answer, so the new uuid is read from the last place in the
    // collection. If the kind were refused, this would return the uuid of an older system, so pass
    // accepted kinds here.
    juce::String addPerformer(const juce::String& kind)
    {
        harness.call("addPerformerSystem", "[" + quoted(kind) + "]");
        return lastPerformer();
    }

    // Goes through the loudspeakers bridge, which also gives no uuid back; the new loudspeaker is
    // taken from the end of the list.
    juce::String addSpeaker()
    {
        speakers.call("addLoudspeaker");
        const auto all = venue().getLoudspeakers();
        return all[all.size() - 1].getUuid().toString();
    }

    // An empty system text unassigns the loudspeaker. The performer and the spatial assignment are
    // separate, so a loudspeaker may hold one of each at once.
    void assign(const juce::String& speaker, const juce::String& system, bool spatialSystem = false)
    {
        speakers.call(spatialSystem ? "setLoudspeakerImmersiveSpatialSystem"
                                    : "setLoudspeakerImmersivePerformerSystem",
                      "[" + quoted(speaker) + ", " + quoted(system) + "]");
    }

    // Goes through JSON text and back, so the tests see member names and value types as a reader
    // of the document would, not the values in the tree.
    juce::var state() { return juce::JSON::parse(juce::String(documentText(bridge.getSystemsState()))); }

    /** Every system's count equals the loudspeakers that refer to it. */
    void expectCountsMatchReferences()
    {
        for (const auto system : performer())
        {
            // Counted afresh from the loudspeakers, because the number kept with the system is
            // what is being tested. A loudspeaker without a system holds an empty optional, which
            // equals no uuid and adds 0.
            int references = 0;
            for (const auto speaker : venue().getLoudspeakers())
                references += speaker.getImmersivePerformerSystem() == system.getUuid() ? 1 : 0;
            EXPECT_EQ(system.getAssignedSpeakersCount().get(), references) << system.getUuid().toString();
        }
        for (const auto system : spatial())
        {
            int references = 0;
            for (const auto speaker : venue().getLoudspeakers())
                references += speaker.getImmersiveSpatialSystem() == system.getUuid() ? 1 : 0;
            EXPECT_EQ(system.getAssignedSpeakersCount().get(), references) << system.getUuid().toString();
        }
    }

    ManagerRig rig;
    SystemsInterface bridge{*rig.manager};
    LoudspeakersInterface loudspeakers{*rig.manager};
    BridgeHarness harness{bridge};
    BridgeHarness speakers{loudspeakers};
    AnnouncementCounter announcements;
};
} // namespace

TEST_F(SystemsBridge, RegistersItsFourteenFunctionsInOrder)
{
    EXPECT_EQ(
        harness.names(),
        juce::StringArray({"addPerformerSystem", "removePerformerSystem", "addSpatialSystem",
                           "removeSpatialSystem", "setSpatialSystemName", "setSpatialSystemSizeMultiplier",
                           "setPerformerSystemName", "setPerformerSystemSizeMultiplier",
                           "setPerformerSystemAudienceLayer", "setPerformerSystemToAlignTo",
                           "setSpatialSystemPropertyFloat", "setSpatialSystemPropertyBool",
                           "setPerformerSystemPropertyFloat", "setPerformerSystemPropertyBool"}));
    // An accepted add gives no answer either, the same outcome as the refused calls further down.
    // Tests therefore have to look at the document or the tree to tell the two apart.
    EXPECT_EQ(harness.call("addPerformerSystem", "[\"Performer-Fill-Mono\"]"), CallOutcome::noAnswer());
}

TEST_F(SystemsBridge, AddingASystemAnnouncesOnceAndAppendsIt)
{
    // The same kind appears twice on purpose: unlike the spatial main and sub, a performer kind
    // may be added repeatedly.
    for (const auto* kind : {"Performer-Disabled", "Performer-Disabled", "Performer-Precedence"})
    {
        // Cleared in each round, so the expected count is 1 per add rather than a running total.
        announcements.clear();
        const auto uuid = addPerformer(kind);
        EXPECT_EQ(announcements.count(), 1);
        const auto last = state()["performer"][performer().size() - 1];
        EXPECT_EQ(last["uuid"].toString(), uuid);
        EXPECT_EQ(last["type"].toString(), kind);
    }
    // A new show already has one performer system at index 0, so the three added ones are at 1, 2
    // and 3. Index 3 is the precedence system, which starts with its z fade in-out on; index 1 is
    // a disabled one, which has room for no loudspeakers.
    EXPECT_TRUE(static_cast<bool>(state()["performer"][3]["fadeProperties"]["z"]["fadeInOut"]));
    EXPECT_EQ(static_cast<int>(state()["performer"][1]["maxSpeakersCount"]), 0);
}

// The new show already holds its one spatial main, so the first add here is the second main. The
// sizes follow from that: 1 after the refusal, 2 with the sub, still 2 after the second sub is
// refused.
TEST_F(SystemsBridge, ASecondSpatialMainIsRefusedAndASubIsAcceptedOnceAndAgainAfterItsRemoval)
{
    harness.call("addSpatialSystem", "[\"Spatial-Main\"]");
    EXPECT_EQ(spatial().size(), 1);

    harness.call("addSpatialSystem", "[\"Spatial-Sub\"]");
    const auto sub = lastSpatial();
    harness.call("addSpatialSystem", "[\"Spatial-Sub\"]");
    EXPECT_EQ(spatial().size(), 2);

    harness.call("removeSpatialSystem", "[" + quoted(sub) + "]");
    // The limit on subs looks at what is present, not at what was ever added: with the first sub
    // gone, the count drops to 1 and this add brings it back to 2.
    harness.call("addSpatialSystem", "[\"Spatial-Sub\"]");
    EXPECT_EQ(spatial().size(), 2);
    EXPECT_EQ(spatial()[1].getType(), SpatialSystemKind::sub);

    // Fills have no such limit, so both are added: 2 + 2 = 4.
    harness.call("addSpatialSystem", "[\"Spatial-Fill-Stereo\"]");
    harness.call("addSpatialSystem", "[\"Spatial-Fill-Stereo\"]");
    EXPECT_EQ(spatial().size(), 4);

    // The main system can go, and no new one can be made.
    harness.call("removeSpatialSystem",
                 "[" + quoted(spatial()[0].getUuid().toDashedString().toUpperCase()) + "]");
    harness.call("addSpatialSystem", "[\"Spatial-Main\"]");
    // 4 - 1 = 3 shows two things: the dashed, upper-case uuid still found the main system, and the
    // add after it was refused although no main was left.
    EXPECT_EQ(spatial().size(), 3);
    for (const auto system : spatial())
        EXPECT_NE(system.getType(), SpatialSystemKind::main);
}

TEST_F(SystemsBridge, RemovingAMainSystemClearsTheAlignmentsToIt)
{
    const auto main = performer()[0].getUuid().toString();
    const auto first = addPerformer("Performer-Fill-Spaced");
    const auto second = addPerformer("Performer-Near-Spaced");
    const auto third = addPerformer("Performer-Sub-Spaced");
    for (const auto& aligned : {first, second})
        harness.call("setPerformerSystemToAlignTo", "[" + quoted(aligned) + ", " + quoted(main) + "]");
    // Third is aligned to second, which is not a main system. This link is the control: it has to
    // survive both removals below.
    harness.call("setPerformerSystemToAlignTo", "[" + quoted(third) + ", " + quoted(second) + "]");

    // The adds and alignments above were announced too, so they are dropped before the removal is
    // counted.
    announcements.clear();
    harness.call("removePerformerSystem", "[" + quoted(main) + "]");
    // One announcement for the removed system and one for each of the two alignments cleared with
    // it. The third system's alignment is untouched and adds none.
    EXPECT_EQ(announcements.count(), 3);
    const auto systems = state()["performer"];
    ASSERT_EQ(systems.size(), 3);
    // With the main system gone from index 0 the others move up: first is now 0, second 1 and
    // third 2.
    EXPECT_FALSE(systems[0].hasProperty("systemToAlignTo"));
    EXPECT_FALSE(systems[1].hasProperty("systemToAlignTo"));

    // Only a main system's removal clears alignments.
    harness.call("removePerformerSystem", "[" + quoted(second) + "]");
    // Third has moved from index 2 to 1 and still names second, although second has just been
    // removed.
    EXPECT_EQ(state()["performer"][1]["systemToAlignTo"].toString(), second);
}

TEST_F(SystemsBridge, RemovingASystemReleasesItsLoudspeakersOnly)
{
    const auto near = addPerformer("Performer-Near-Spaced");
    const auto main = performer()[0].getUuid().toString();
    const auto spatialMain = spatial()[0].getUuid().toString();
    std::vector<juce::String> onNear;
    for (int i = 0; i < 3; ++i)
    {
        onNear.push_back(addSpeaker());
        assign(onNear.back(), near);
        // Each of the three also gets the spatial main, to show that removing a performer system
        // leaves the spatial assignment alone.
        assign(onNear.back(), spatialMain, true);
    }
    // A loudspeaker on another performer system, which the removal must not release.
    const auto onMain = addSpeaker();
    assign(onMain, main);

    harness.call("removePerformerSystem", "[" + quoted(near) + "]");
    for (const auto& uuid : onNear)
    {
        const auto speaker = venue().getLoudspeakers().findByUuid(juce::Uuid(uuid));
        EXPECT_FALSE(speaker->getImmersivePerformerSystem().has_value());
        EXPECT_EQ(speaker->getImmersiveSpatialSystem(), juce::Uuid(spatialMain));
    }
    EXPECT_EQ(venue().getLoudspeakers().findByUuid(juce::Uuid(onMain))->getImmersivePerformerSystem(),
              juce::Uuid(main));
    // Covers the remaining systems together: the performer main with 1 loudspeaker and the spatial
    // main with 3.
    expectCountsMatchReferences();
}

TEST_F(SystemsBridge, SpeakerCountsNeverDriftThroughRefusalsAndRemovals)
{
    const auto stereo = addPerformer("Performer-Main-Stereo");
    const auto fill = addPerformer("Performer-Fill-Spaced");
    const auto spatialMain = spatial()[0].getUuid().toString();
    std::vector<juce::String> all;
    for (int i = 0; i < 4; ++i)
        all.push_back(addSpeaker());
    // Starting point for the sums below: stereo has 2 loudspeakers and is full, fill has 1, all[3]
    // has no performer system, and the spatial main has all 4.
    assign(all[0], stereo);
    assign(all[1], stereo);
    assign(all[2], fill);
    for (const auto& uuid : all)
        assign(uuid, spatialMain, true);

    // Refused again and again: the full system and the loudspeaker's own system keep their counts.
    for (int attempt = 0; attempt < 10; ++attempt)
    {
        // Three kinds of refusal: all[2] already belongs to fill and must stay there, all[3] has
        // no system to go back to, and the last uuid is newly generated and names no system. A
        // count lowered or raised before the refusal would drift by 1 in each round, so ten rounds
        // make it plain.
        assign(all[2], stereo);
        assign(all[3], stereo);
        assign(all[3], juce::Uuid().toString());
    }
    EXPECT_EQ(performer().findByUuid(juce::Uuid(stereo))->getAssignedSpeakersCount().get(), 2);
    EXPECT_EQ(performer().findByUuid(juce::Uuid(fill))->getAssignedSpeakersCount().get(), 1);
    EXPECT_EQ(venue().getLoudspeakers().findByUuid(juce::Uuid(all[2]))->getImmersivePerformerSystem(),
              juce::Uuid(fill));
    expectCountsMatchReferences();

    // Removing loudspeakers lowers their systems' counts; removing one twice changes nothing more.
    for (int attempt = 0; attempt < 3; ++attempt)
        speakers.call("removeLoudspeaker", "[" + quoted(all[0]) + "]");
    // all[0] was on stereo and on the spatial main, so one removal gives 2 - 1 = 1 and 4 - 1 = 3.
    // The second and third calls find no such loudspeaker; if they lowered the counts again, both
    // numbers would be too small.
    EXPECT_EQ(performer().findByUuid(juce::Uuid(stereo))->getAssignedSpeakersCount().get(), 1);
    EXPECT_EQ(spatial()[0].getAssignedSpeakersCount().get(), 3);
    expectCountsMatchReferences();

    // A freed place can be taken.
    assign(all[3], stereo);
    EXPECT_EQ(performer().findByUuid(juce::Uuid(stereo))->getAssignedSpeakersCount().get(), 2);

    // Removing a system and unassigning everything brings every count to 0, never below.
    harness.call("removePerformerSystem", "[" + quoted(stereo) + "]");
    // By now all[0] is gone and stereo's loudspeakers are released, so some of these calls have
    // nothing to unassign even in the first round. Later rounds repeat the unassigning on
    // loudspeakers without a system, where lowering a count unchecked would take it below 0.
    for (int attempt = 0; attempt < 3; ++attempt)
        for (const auto& uuid : all)
        {
            assign(uuid, "");
            assign(uuid, "", true);
        }
    for (const auto system : performer())
        EXPECT_EQ(system.getAssignedSpeakersCount().get(), 0);
    for (const auto system : spatial())
        EXPECT_EQ(system.getAssignedSpeakersCount().get(), 0);
    expectCountsMatchReferences();
}

TEST_F(SystemsBridge, NamesMultipliersLayersAndFadesReachTheDocument)
{
    // The performer main is addressed by its plain uuid and the spatial main by its dashed form;
    // the setters accept both.
    const auto main = quoted(performer()[0].getUuid().toString());
    const auto spatialMain = quoted(spatial()[0].getUuid().toDashedString());
    const auto layer = venue().getVenueLayers()[0].getUuid();
    harness.call("setSpatialSystemSizeMultiplier", "[" + spatialMain + ", 1.2]");
    harness.call("setSpatialSystemName", "[" + spatialMain + ", \"Ceiling\"]");
    harness.call("setPerformerSystemName", "[" + main + ", \"Main\"]");
    harness.call("setPerformerSystemSizeMultiplier", "[" + main + ", 2]");
    harness.call("setPerformerSystemAudienceLayer", "[" + main + ", " + quoted(layer.toDashedString()) + "]");
    harness.call("setPerformerSystemPropertyBool", "[" + main + ", \"fade-y-lower-enabled\", true]");
    harness.call("setPerformerSystemPropertyFloat", "[" + main + ", \"fade-x-upper-stop\", 0.5]");
    harness.call("setSpatialSystemPropertyBool", "[" + spatialMain + ", \"fade-z-fade-in-out\", true]");
    harness.call("setSpatialSystemPropertyFloat", "[" + spatialMain + ", \"fade-z-lower-start\", -1]");

    // The float 1.2 widened to double (RapidJSON prints it as 1.2000000476837159).
    const auto document = state();
    EXPECT_EQ(static_cast<double>(document["spatial"][0]["sizeMultiplier"]), static_cast<double>(1.2f));
    const auto performerMain = document["performer"][0];
    EXPECT_EQ(performerMain["name"].toString(), "Main");
    // The layer was given with dashes and is written without them, so the document does not echo
    // the argument's form.
    EXPECT_EQ(performerMain["venueLayer"].toString(), layer.toString());
    EXPECT_TRUE(static_cast<bool>(performerMain["fadeProperties"]["y"]["lowerEnabled"]));
    // 0.5 and -1 are exact as floats and can be compared directly, unlike 1.2 above.
    EXPECT_EQ(static_cast<double>(performerMain["fadeProperties"]["x"]["upperStop"]), 0.5);
    EXPECT_EQ(document["spatial"][0]["name"].toString(), "Ceiling");
    EXPECT_TRUE(static_cast<bool>(document["spatial"][0]["fadeProperties"]["z"]["fadeInOut"]));
    EXPECT_EQ(static_cast<double>(document["spatial"][0]["fadeProperties"]["z"]["lowerStart"]), -1.0);
    // The member order is part of what is checked. "systemToAlignTo" is absent because this system
    // is aligned to nothing, while "venueLayer" is present because a layer was set above.
    EXPECT_EQ(memberNames(performerMain),
              (std::vector<std::string>{"uuid", "name", "type", "assignedSpeakersCount", "maxSpeakersCount",
                                        "sizeMultiplier", "venueLayer", "fadeProperties"}));
    EXPECT_EQ(memberNames(performerMain["fadeProperties"]["x"]),
              (std::vector<std::string>{"fadeInOut", "lowerEnabled", "lowerStart", "lowerStop",
                                        "upperEnabled", "upperStart", "upperStop"}));

    // An empty text clears the layer, and the document then leaves the member out instead of
    // writing an empty value.
    harness.call("setPerformerSystemAudienceLayer", "[" + main + ", \"\"]");
    EXPECT_FALSE(state()["performer"][0].hasProperty("venueLayer"));
}

TEST_F(SystemsBridge, CallsThatMustChangeNothing)
{
    const auto main = quoted(performer()[0].getUuid().toString());
    const auto spatialMain = quoted(spatial()[0].getUuid().toString());
    // A newly generated uuid: well formed, but it belongs to no system.
    const auto unknown = quoted(juce::Uuid().toString());
    // The whole venue as text, so a stray change anywhere in it shows, not just one in the system
    // named by the call.
    const auto before = treeText(venue().getValueTree());

    // Covers unknown kinds and kinds in the wrong case, missing arguments, arguments of the wrong
    // type, uuids of no system or of the other collection, and property names that the float and
    // bool setters must not write, such as the counts and the uuid. Types are not converted: "1.5"
    // is no number, 1 is no bool and true is no float.
    const std::vector<std::pair<juce::String, juce::String>> calls{
        {"addPerformerSystem", "[\"Performer-Huge\"]"},
        {"addPerformerSystem", "[\"performer-main-spaced\"]"},
        {"addPerformerSystem", "[3]"},
        {"addPerformerSystem", "[]"},
        {"addSpatialSystem", "[\"Spatial-Everywhere\"]"},
        {"addSpatialSystem", "[null]"},
        {"removePerformerSystem", "[" + unknown + "]"},
        {"removePerformerSystem", "[]"},
        {"removeSpatialSystem", "[" + main + "]"},
        {"removeSpatialSystem", "[1]"},
        {"setSpatialSystemName", "[" + spatialMain + "]"},
        {"setSpatialSystemName", "[" + unknown + ", \"x\"]"},
        {"setPerformerSystemName", "[" + main + ", 12]"},
        {"setSpatialSystemSizeMultiplier", "[" + spatialMain + ", \"1.5\"]"},
        {"setPerformerSystemSizeMultiplier", "[" + main + "]"},
        {"setPerformerSystemAudienceLayer", "[" + main + "]"},
        {"setPerformerSystemToAlignTo", "[" + main + ", false]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"type\", 1]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"assignedSpeakersCount\", 300]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"maxSpeakersCount\", -1]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"uuid\", 2]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"fade-x-lower-enabled\", 1]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"fade-x-lower-start\", true]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"fade-x-lower-start\"]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", \"\", 1]"},
        {"setPerformerSystemPropertyFloat", "[" + main + ", 5, 1]"},
        {"setPerformerSystemPropertyBool", "[" + main + ", \"type\", true]"},
        {"setPerformerSystemPropertyBool", "[" + main + ", \"fade-x-lower-stop\", true]"},
        {"setPerformerSystemPropertyBool", "[" + main + ", \"fade-x-lower-enabled\", 1]"},
        {"setSpatialSystemPropertyFloat", "[" + spatialMain + ", \"maxSpeakersCount\", 999]"},
        {"setSpatialSystemPropertyFloat", "[" + unknown + ", \"fade-x-lower-start\", 1]"},
        {"setSpatialSystemPropertyBool", "[" + spatialMain + ", \"uuid\", true]"},
        {"setSpatialSystemPropertyBool", "[" + spatialMain + ", \"fade-y-upper-enabled\", \"yes\"]"},
    };
    for (const auto& [name, arguments] : calls)
    {
        EXPECT_EQ(harness.call(name, arguments), CallOutcome::noAnswer()) << name << arguments;
        // The reference text is taken once, before the loop. A call that did change something
        // would make the later ones fail as well, so read the first failure.
        EXPECT_EQ(treeText(venue().getValueTree()), before) << name << arguments;
    }
    EXPECT_EQ(announcements.count(), 0);
    EXPECT_EQ(state()["performer"].size(), 1);
}

TEST_F(SystemsBridge, WithoutAShowTheDocumentListsTheDefaultSystemsOfADetachedTree)
{
    // Closing is announced once. The counter is not cleared after it, so the counts below run on
    // from 1.
    closeWithoutSaving(rig);
    EXPECT_EQ(announcements.count(), 1);
    const auto document = state();
    ASSERT_EQ(document["performer"].size(), 1);
    ASSERT_EQ(document["spatial"].size(), 1);
    EXPECT_EQ(document["performer"][0]["type"].toString(), "Performer-Main-Spaced");
    EXPECT_EQ(document["spatial"][0]["type"].toString(), "Spatial-Main");
    // The default performer main has room for 256 loudspeakers; the document carries the same
    // defaults as for an open show.
    EXPECT_EQ(static_cast<int>(document["performer"][0]["maxSpeakersCount"]), 256);
    EXPECT_EQ(static_cast<int>(document["spatial"][0]["assignedSpeakersCount"]), 0);

    // The detached tree accepts the system and keeps it between calls, 1 + 1 = 2, but the change
    // is not announced: the count stays at 1.
    harness.call("addPerformerSystem", "[\"Performer-Fill-Mono\"]");
    EXPECT_EQ(state()["performer"].size(), 2);
    EXPECT_EQ(announcements.count(), 1);

    openNewShowWithoutSaving(rig);
    EXPECT_EQ(announcements.count(), 2);
    // The new show brings its own single performer system; the one added to the detached tree is
    // not carried over.
    EXPECT_EQ(state()["performer"].size(), 1);
}

// The loudspeakers bridge through the page's calls: adding, placing, editing and assigning
// loudspeakers, the document "loudspeakers.json" with the Core's debug delays, announcements, and
// calls that must change nothing.

#include "bridge/venue/LoudspeakersInterface.h"
#include "bridge/venue/SystemsInterface.h"
#include "bridge/venue/VenueBridgeRig.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{
// Each test gets a fresh manager with an open show, a bridge on it, a harness that calls the
// bridge as the page would and a counter of its announcements. Tests change things through the
// harness and check the result twice over: in the show's own tree through the readers, and in the
// document the bridge gives the page.
class LoudspeakersBridge : public ::testing::Test
{
protected:
    LoudspeakersBridge()
    {
        rig.manager->openNewShow();
        bridge.addListener(&announcements);
        // Clearing after the show is open and the counter attached makes each test count from
        // zero, so the expected counts cover only the test's own calls.
        announcements.clear();
    }
    // The counter is declared last and so is destroyed first. It has to leave the bridge here,
    // while both still exist.
    ~LoudspeakersBridge() override { bridge.removeListener(&announcements); }

    // Asks the manager for its current show on every call, so a test that changes shows does not
    // keep reading the old tree.
    vt::VenueReader venue() { return rig.manager->getShow().getVenueReader(); }
    vt::LoudspeakersReader loudspeakers() { return venue().getLoudspeakers(); }

    /** Adds a loudspeaker through the page and answers its uuid text. */
    juce::String addOne()
    {
        harness.call("addLoudspeaker");
        // Takes the last entry as the new one, which relies on additions going to the end of the
        // collection. The text is JUCE's plain form of 32 hex digits without dashes. It needs an
        // open show, because the reader looks in the manager's show and not in the bridge.
        return loudspeakers()[loudspeakers().size() - 1].getUuid().toString();
    }

    // Goes through the document's text and parses it again, so the checks see what the page would
    // read and not the bridge's inner values.
    juce::var state() { return juce::JSON::parse(juce::String(documentText(bridge.getLoudspeakersState()))); }

    // The order of these members matters: the bridge refers to the manager, and the harness is
    // built from the bridge. They are destroyed in reverse.
    ManagerRig rig;
    LoudspeakersInterface bridge{*rig.manager};
    BridgeHarness harness{bridge};
    AnnouncementCounter announcements;
};

// Adds the quotes only and escapes nothing, so it fits uuids and plain words but not text that
// holds quotes or backslashes.
juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

TEST_F(LoudspeakersBridge, RegistersItsTwentyFunctionsInOrder)
{
    // StringArray compares element by element, so a function that is renamed, added or moved fails
    // here even if all the others still work.
    EXPECT_EQ(harness.names(), juce::StringArray({"addLoudspeaker",
                                                  "addLoudspeakers",
                                                  "removeLoudspeaker",
                                                  "setLoudspeakerName",
                                                  "setLoudspeakerType",
                                                  "setLoudspeakerSize",
                                                  "setLoudspeakerPosition",
                                                  "setLoudspeakerOrientation",
                                                  "setLoudspeakerDispersion",
                                                  "setLoudspeakerReference",
                                                  "setLoudspeakerOutputChannel",
                                                  "setLoudspeakerGain",
                                                  "setLoudspeakerDelay",
                                                  "setLoudspeakerImmersivePerformerSystem",
                                                  "setLoudspeakerImmersiveSpatialSystem",
                                                  "setLoudspeakerImmersivePerformerDelay",
                                                  "setLoudspeakerImmersivePerformerGain",
                                                  "setLoudspeakerImmersiveSpatialDelay",
                                                  "setLoudspeakerImmersiveSpatialGain",
                                                  "setLoudspeakerSourceDebug"}));
    // None of them answers.
    EXPECT_EQ(harness.call("addLoudspeaker"), CallOutcome::noAnswer());
}

TEST_F(LoudspeakersBridge, ANewLoudspeakerHasTheDefaultMembersInOrderAndAnnouncesOnce)
{
    const auto uuid = addOne();
    EXPECT_EQ(loudspeakers().size(), 1);
    EXPECT_EQ(announcements.count(), 1);
    EXPECT_EQ(announcements.heard.front(), LoudspeakersInterface::dataSetName);

    const auto object = state()[0];
    // The names are compared as a list, so their order in the document is part of what is checked.
    // A system member is absent because a new loudspeaker is assigned to none, and the debug delay
    // is absent because no source has been chosen.
    EXPECT_EQ(memberNames(object), (std::vector<std::string>{"treeVersion",
                                                             "x",
                                                             "y",
                                                             "z",
                                                             "name",
                                                             "num",
                                                             "colour",
                                                             "group",
                                                             "status",
                                                             "layer",
                                                             "icon",
                                                             "size",
                                                             "type",
                                                             "horizontalDispersion",
                                                             "verticalDispersion",
                                                             "order",
                                                             "xRef",
                                                             "yRef",
                                                             "zRef",
                                                             "outputChannel",
                                                             "delay_ms",
                                                             "gain_dB",
                                                             "immersivePerformerGainOffset",
                                                             "immersivePerformerDelayOffset",
                                                             "immersiveSpatialGainOffset",
                                                             "immersiveSpatialDelayOffset",
                                                             "rezerered-status",
                                                             "rezerered-gainOffset",
                                                             "rezerered-delayOffset",
                                                             "rezerered-height",
                                                             "tvl-status",
                                                             "tvl-gainOffset",
                                                             "tvl-delayOffset",
                                                             "uuid"}));
    EXPECT_EQ(object["uuid"].toString(), uuid);
    EXPECT_EQ(object["colour"].toString(), "#7FFFD4");
    EXPECT_EQ(object["group"].toString(), "Default");
    EXPECT_EQ(static_cast<int>(object["outputChannel"]), -1);
}

TEST_F(LoudspeakersBridge, APositionIsThreeChangesAndThreeAnnouncementsWrittenAsFloats)
{
    const auto uuid = addOne();
    announcements.clear();
    // The mixed kinds are deliberate: 0.1 and 3.5 parse as doubles and -2 as an integer. All three
    // are stored as floats, so 0.1 comes back as the nearest float written with double digits,
    // 0.10000000149011612, and -2 comes back as -2.0.
    harness.call("setLoudspeakerPosition", "[" + quoted(uuid) + ", 0.1, -2, 3.5]");
    EXPECT_EQ(announcements.count(), 3);
    const auto text = documentText(bridge.getLoudspeakersState());
    EXPECT_NE(text.find("\"x\":0.10000000149011612,\"y\":-2.0,\"z\":3.5"), std::string::npos) << text;
}

TEST_F(LoudspeakersBridge, ADashedOrUpperCaseUuidFindsItsLoudspeaker)
{
    // Parsing the text into a Uuid gives both other spellings of the same id. The bridge has to
    // compare ids by value, since neither the dashed nor the upper-case text equals the stored
    // one.
    const auto uuid = juce::Uuid(addOne());
    harness.call("setLoudspeakerName", "[" + quoted(uuid.toDashedString()) + ", \"Left\"]");
    EXPECT_EQ(loudspeakers()[0].getName(), "Left");
    harness.call("setLoudspeakerName", "[" + quoted(uuid.toString().toUpperCase()) + ", \"Right\"]");
    EXPECT_EQ(loudspeakers()[0].getName(), "Right");
}

TEST_F(LoudspeakersBridge, EveryEditReachesItsProperty)
{
    // The values differ from one another so that a call wired to the wrong property shows up: the
    // four offsets get 1, 2, 3 and 4, and the two dispersions 90 and 40. All the numbers are exact
    // as floats, which lets the checks below use plain equality.
    const auto uuid = quoted(addOne());
    harness.call("setLoudspeakerType", "[" + uuid + ", \"line\"]");
    harness.call("setLoudspeakerSize", "[" + uuid + ", \"large\"]");
    harness.call("setLoudspeakerDispersion", "[" + uuid + ", 90, 40]");
    harness.call("setLoudspeakerOutputChannel", "[" + uuid + ", 7]");
    harness.call("setLoudspeakerGain", "[" + uuid + ", -3]");
    harness.call("setLoudspeakerDelay", "[" + uuid + ", 12.5]");
    harness.call("setLoudspeakerImmersivePerformerDelay", "[" + uuid + ", 1]");
    harness.call("setLoudspeakerImmersivePerformerGain", "[" + uuid + ", 2]");
    harness.call("setLoudspeakerImmersiveSpatialDelay", "[" + uuid + ", 3]");
    harness.call("setLoudspeakerImmersiveSpatialGain", "[" + uuid + ", 4]");

    const auto speaker = loudspeakers()[0];
    EXPECT_EQ(speaker.getType(), LoudspeakerKind::line);
    EXPECT_EQ(speaker.getSize(), LoudspeakerSize::large);
    EXPECT_EQ(speaker.getHorizontalDispersion(), 90.0f);
    EXPECT_EQ(speaker.getVerticalDispersion(), 40.0f);
    EXPECT_EQ(speaker.getOutputChannel(), 7);
    EXPECT_EQ(speaker.getGain(), -3.0f);
    EXPECT_EQ(speaker.getDelay(), 12.5f);
    EXPECT_EQ(speaker.getImmersivePerformerDelayOffset(), 1.0f);
    EXPECT_EQ(speaker.getImmersivePerformerGainOffset(), 2.0f);
    EXPECT_EQ(speaker.getImmersiveSpatialDelayOffset(), 3.0f);
    EXPECT_EQ(speaker.getImmersiveSpatialGainOffset(), 4.0f);
}

TEST_F(LoudspeakersBridge, OrientationAndReferenceBothSetTheAimPoint)
{
    // Two loudspeakers are used so that each call has to set the aim point by itself. On a single
    // one, the second call could hide a first that did nothing.
    const auto first = quoted(addOne());
    const auto second = quoted(addOne());
    harness.call("setLoudspeakerOrientation", "[" + first + ", 1, 2, 3]");
    harness.call("setLoudspeakerReference", "[" + second + ", 1, 2, 3]");
    for (const auto speaker : loudspeakers())
    {
        EXPECT_EQ(speaker.getXRef(), 1.0f);
        EXPECT_EQ(speaker.getYRef(), 2.0f);
        EXPECT_EQ(speaker.getZRef(), 3.0f);
    }
}

TEST_F(LoudspeakersBridge, PlacedLoudspeakersAimByTheirAnglesInArrayOrder)
{
    // The one argument is an empty list, which is valid and adds nothing. It announces nothing
    // either, as the count of three further down includes this call.
    harness.call("addLoudspeakers", "[[]]");
    EXPECT_EQ(loudspeakers().size(), 0);

    harness.call("addLoudspeakers", R"([[
        {"position": {"x": 1, "y": 2, "z": 3}, "orientation": {"vertical": 0, "horizontal": 90, "roll": 15}},
        {"position": {"x": 5}, "orientation": {"horizontal": 45, "vertical": 30}},
        {}
    ]])");
    ASSERT_EQ(loudspeakers().size(), 3);
    EXPECT_EQ(announcements.count(), 3);

    // The aim point lies one unit from the position. With horizontal 90 and vertical 0 the whole
    // unit goes along x, so (1, 2, 3) aims at (2, 2, 3). The roll of 15 leaves the aim point as it
    // is.
    const auto first = loudspeakers()[0];
    EXPECT_EQ(first.getX(), 1.0f);
    EXPECT_EQ(first.getXRef(), 2.0f);
    EXPECT_EQ(first.getYRef(), 2.0f);
    EXPECT_EQ(first.getZRef(), 3.0f);

    // The missing y and z count as 0. The offset is sin 45 * cos 30 = 0.6123724 along x, -cos 45 *
    // cos 30 = -0.6123724 along y and sin 30 = 0.5 along z, which gives (5.6123724, -0.6123724,
    // 0.5). Floats near 5.6 are about 5e-7 apart, so the tolerance allows for about two steps of
    // rounding.
    const auto second = loudspeakers()[1];
    EXPECT_EQ(second.getX(), 5.0f);
    EXPECT_NEAR(second.getXRef(), 5.6123724f, 1e-6);
    EXPECT_NEAR(second.getYRef(), -0.6123724f, 1e-6);
    EXPECT_NEAR(second.getZRef(), 0.5f, 1e-6);

    // An empty entry is still a loudspeaker. It stands at the origin with both angles 0, and that
    // direction is minus y, hence -1.
    const auto third = loudspeakers()[2];
    EXPECT_EQ(third.getYRef(), -1.0f);
}

TEST_F(LoudspeakersBridge, CallsThatMustChangeNothing)
{
    const auto uuid = quoted(addOne());
    // The loudspeaker is assigned first so that the refused assignments below have something to
    // lose. Without this, a bad system argument that wrongly unassigned it would leave the tree
    // the same and pass.
    harness.call("setLoudspeakerImmersivePerformerSystem",
                 "[" + uuid + ", " +
                     quoted(venue().getSystems().getPerformerSystems()[0].getUuid().toString()) + "]");
    // A default-constructed juce::Uuid is a new random id, so it is well formed but belongs to no
    // loudspeaker and no system.
    const auto unknown = quoted(juce::Uuid().toString());
    // The snapshot covers the whole venue tree, systems included, so a side effect outside the
    // loudspeakers is caught too. Clearing the counter comes after the setup, whose own
    // announcements must not count.
    const auto before = treeText(venue().getValueTree());
    announcements.clear();

    // The cases mix unknown ids, missing arguments, wrong kinds and numbers that do not fit: 1e300
    // is beyond a float, 1e12 beyond an int, and 1.5 is no whole channel. Numbers written as
    // strings are refused, not converted. A call is taken whole or not at all: one bad coordinate
    // keeps the good ones from being written, and in the list whose second entry has x "far" the
    // valid first entry is not added either.
    const std::vector<std::pair<juce::String, juce::String>> calls{
        {"setLoudspeakerPosition", "[" + unknown + ", 1, 2, 3]"},
        {"setLoudspeakerPosition", "[" + uuid + ", 1, 2]"},
        {"setLoudspeakerPosition", "[" + uuid + ", 1, \"2\", 3]"},
        {"setLoudspeakerPosition", "[" + uuid + ", 1, [2], 3]"},
        {"setLoudspeakerPosition", "[" + uuid + ", 1, 2, 1e300]"},
        {"setLoudspeakerPosition", "[42, 1, 2, 3]"},
        {"setLoudspeakerPosition", "[]"},
        {"setLoudspeakerName", "[" + uuid + "]"},
        {"setLoudspeakerName", "[" + uuid + ", 5]"},
        {"setLoudspeakerType", "[" + uuid + ", \"cube\"]"},
        {"setLoudspeakerType", "[" + uuid + ", \"Point\"]"},
        {"setLoudspeakerSize", "[" + uuid + ", \"huge\"]"},
        {"setLoudspeakerSize", "[" + uuid + ", null]"},
        {"setLoudspeakerOutputChannel", "[" + uuid + ", 1.5]"},
        {"setLoudspeakerOutputChannel", "[" + uuid + ", \"3\"]"},
        {"setLoudspeakerOutputChannel", "[" + uuid + ", 1e12]"},
        {"setLoudspeakerDispersion", "[" + uuid + ", 90]"},
        {"setLoudspeakerGain", "[" + uuid + ", true]"},
        {"setLoudspeakerDelay", "[" + uuid + ", {}]"},
        {"setLoudspeakerOrientation", "[" + uuid + "]"},
        {"setLoudspeakerImmersivePerformerSystem", "[" + uuid + "]"},
        {"setLoudspeakerImmersivePerformerSystem", "[" + uuid + ", 7]"},
        {"setLoudspeakerImmersivePerformerSystem", "[" + uuid + ", " + unknown + "]"},
        {"setLoudspeakerImmersiveSpatialSystem", "[" + uuid + ", \"nonsense\"]"},
        {"setLoudspeakerImmersiveSpatialSystem", "[" + unknown + ", \"\"]"},
        {"removeLoudspeaker", "[" + unknown + "]"},
        {"removeLoudspeaker", "[]"},
        {"removeLoudspeaker", "[null]"},
        {"addLoudspeakers", "[]"},
        {"addLoudspeakers", "[{}]"},
        {"addLoudspeakers", R"([[{"position": {"x": 1}}, {"position": {"x": "far"}}]])"},
        {"addLoudspeakers", R"([[{"position": 3}]])"},
        {"addLoudspeakers", R"([[5]])"},
        {"setLoudspeakerSourceDebug", "[]"},
    };
    for (const auto& [name, arguments] : calls)
    {
        EXPECT_EQ(harness.call(name, arguments), CallOutcome::noAnswer()) << name << arguments;
        // Compared after each call and not once at the end, so the message names the call that
        // made the change.
        EXPECT_EQ(treeText(venue().getValueTree()), before) << name << arguments;
    }
    // The tree comparison alone would miss a call that announces without changing anything, or
    // that changes a value and puts it back.
    EXPECT_EQ(announcements.count(), 0);
    EXPECT_EQ(state().size(), 1);
}

TEST_F(LoudspeakersBridge, UnassigningRemovesTheSystemMember)
{
    const auto uuid = quoted(addOne());
    // Relies on a new show already having at least one performer system.
    const auto main = venue().getSystems().getPerformerSystems()[0].getUuid().toString();
    harness.call("setLoudspeakerImmersivePerformerSystem", "[" + uuid + ", " + quoted(main) + "]");
    EXPECT_EQ(state()[0]["immersivePerformerSystem"].toString(), main);
    // An empty string in place of a system's uuid means no system. The member then leaves the
    // document altogether instead of staying with an empty value, and the system's count of
    // assigned loudspeakers goes back to 0.
    harness.call("setLoudspeakerImmersivePerformerSystem", "[" + uuid + ", \"\"]");
    EXPECT_FALSE(state()[0].hasProperty("immersivePerformerSystem"));
    EXPECT_EQ(venue().getSystems().getPerformerSystems()[0].getAssignedSpeakersCount().get(), 0);
}

TEST_F(LoudspeakersBridge, DebugDelaysFollowTheDebugTreeForTheChosenSource)
{
    const auto a = addOne();
    const auto b = addOne();
    const auto source = juce::Uuid();
    auto debug = rig.manager->getShow().getDebugTree();
    // Rows follow inputUuids and columns follow outputUuids. The source is the second input, so
    // its row is [3.5]: loudspeaker a, in column 0, gets 3.5, and b, in column 1, is past the end
    // of the row and gets no member. The first row belongs to another id, so reading the wrong row
    // would give 1 and 2.
    const auto matrix = "{\"inputUuids\": [\"" + juce::Uuid().toString() + "\", \"" + source.toString() +
                        "\"], \"outputUuids\": [\"" + a + "\", \"" + b +
                        "\"], \"delayMatrix\": [[1, 2], [3.5]]}";

    // The dashed form is used here while the matrix holds the plain one, so the source has to be
    // matched as an id and not as text.
    harness.call("setLoudspeakerSourceDebug", "[" + quoted(source.toDashedString()) + "]");
    EXPECT_FALSE(state()[0].hasProperty("debug_delay_ms")); // not until the DEBUG tree changes

    announcements.clear();
    debug.setProperty("delayMatrixDebugData", matrix, nullptr);
    EXPECT_EQ(announcements.count(), 1);
    EXPECT_EQ(static_cast<double>(state()[0]["debug_delay_ms"]), 3.5); // the row covers only a
    EXPECT_FALSE(state()[1].hasProperty("debug_delay_ms"));
    EXPECT_EQ(memberNames(state()[0]).back(), "debug_delay_ms");

    // Another source takes effect at the next change of any DEBUG property.
    harness.call("setLoudspeakerSourceDebug", "[" + quoted(juce::Uuid().toString()) + "]");
    // The new source is in no matrix, yet the old delay stays in the document, because choosing a
    // source does not by itself work the delays out again. The unrelated property set next does,
    // and the delay then goes.
    EXPECT_TRUE(state()[0].hasProperty("debug_delay_ms"));
    debug.setProperty("other", 1, nullptr);
    EXPECT_FALSE(state()[0].hasProperty("debug_delay_ms"));

    // Defective data gives no delays and ends nothing.
    harness.call("setLoudspeakerSourceDebug", "[" + quoted(source.toString()) + "]");
    // These cover text that is no JSON, JSON of the wrong shape, a value that is not text, nesting
    // 100000 levels deep, which a parser without a depth limit could run out of stack on, and a
    // matrix whose row is the number 7 instead of a list. Each differs from the one before, which
    // matters because JUCE reports no change when a property is set to an equal value.
    for (const juce::var defective :
         {juce::var("not json"), juce::var("[1, 2]"), juce::var("{\"inputUuids\": 5}"), juce::var(12),
          juce::var(juce::String::repeatedString("[", 100000)),
          juce::var("{\"inputUuids\": [\"" + source.toString() + "\"], \"outputUuids\": [\"" + a +
                    "\"], \"delayMatrix\": [7]}")})
    {
        debug.setProperty("delayMatrixDebugData", defective, nullptr);
        // The message is cut to 40 characters because one of the values is 100000 characters long.
        EXPECT_FALSE(state()[0].hasProperty("debug_delay_ms")) << defective.toString().substring(0, 40);
    }
}

TEST_F(LoudspeakersBridge, FollowsTheShowAndWorksOnADetachedCollectionBetweenShows)
{
    addOne();
    announcements.clear();
    closeWithoutSaving(rig);
    // Losing the show is one announcement, after which the document is an empty list.
    EXPECT_EQ(announcements.count(), 1);
    EXPECT_EQ(state().size(), 0);

    // Called directly and not through addOne, which would look for the new loudspeaker in the
    // manager's show, and none is open. The bridge still takes the call and shows the result in
    // its document, but the count stays at 1, so additions between shows are not announced.
    harness.call("addLoudspeaker");
    EXPECT_EQ(state().size(), 1);
    EXPECT_EQ(announcements.count(), 1);

    openNewShowWithoutSaving(rig);
    // The new show brings the second announcement, and the loudspeaker added between the shows is
    // not carried over into it.
    EXPECT_EQ(announcements.count(), 2);
    EXPECT_EQ(state().size(), 0);
}

TEST_F(LoudspeakersBridge, ABridgeMadeWhileAShowIsOpenFollowsIt)
{
    // This loudspeaker exists before the second bridge does, so that bridge must read the open
    // show when it is built and cannot wait for the next show change.
    addOne();
    LoudspeakersInterface late(*rig.manager);
    EXPECT_EQ(documentText(late.getLoudspeakersState()), documentText(bridge.getLoudspeakersState()));
    AnnouncementCounter lateAnnouncements;
    late.addListener(&lateAnnouncements);
    // The addition goes through the first bridge. The late one can hear of it only through the
    // show they share, which proves that it is listening to the tree.
    addOne();
    EXPECT_EQ(lateAnnouncements.count(), 1);
    // The counter is declared after the bridge and is destroyed before it, so it must be detached
    // first.
    late.removeListener(&lateAnnouncements);
}

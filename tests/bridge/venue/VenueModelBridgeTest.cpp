// The venue model bridge through the page's calls: storing, fetching, scaling and clearing the
// model, "venueModel.json", a model text set from outside, and a model of 20 MB.

#include "bridge/venue/VenueBridgeRig.h"
#include "bridge/venue/VenueModelInterface.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{
// The constructor's body opens the show after the members are built, so the bridge is there first
// and has to follow the show as it opens.
class VenueModelBridge : public ::testing::Test
{
protected:
    VenueModelBridge() { rig.manager->openNewShow(); }

    // Asks the manager for the current show at each call, so the reader is still the right one
    // after a show was closed and another opened. A reader kept from before would go on showing
    // the old tree.
    vt::VenueModelReader model() { return rig.manager->getShow().getVenueReader().getVenueModel(); }
    std::string state() { return documentText(bridge.getModelState()); }

    ManagerRig rig;
    VenueModelInterface bridge{*rig.manager};
    BridgeHarness harness{bridge};
};

/** Counts the changes of "data" on a tree. */
struct DataChanges : juce::ValueTree::Listener
{
    // JUCE attaches a listener to the ValueTree object it was added to, not to the data that such
    // objects share. The struct therefore keeps its own tree for as long as it listens, and
    // removes itself before that tree goes.
    explicit DataChanges(juce::ValueTree watched)
        : tree(std::move(watched))
    {
        tree.addListener(this);
    }
    ~DataChanges() override { tree.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier& property) override
    {
        // Changes of other properties, such as a scale being reset, arrive here too and must not
        // count.
        count += property == ids::VENUE_MODEL::data ? 1 : 0;
    }
    juce::ValueTree tree;
    int count = 0;
};
} // namespace

TEST_F(VenueModelBridge, RegistersItsFourFunctionsInOrder)
{
    EXPECT_EQ(harness.names(),
              juce::StringArray({"getVenueModel", "setVenueModel", "setVenueModelScale", "unsetVenueModel"}));
}

TEST_F(VenueModelBridge, TheStoredTextIsOneLineOfJsonAndTheModelIsFetchedByItsUuid)
{
    EXPECT_EQ(harness.call("setVenueModel", R"(["m1", "data:abc", "room.glb"])"),
              CallOutcome::answeredVoid());
    // The stored text has a space after each colon and comma and carries the type and the data.
    // The state document below is compact and leaves both out; the page fetches the data by a call
    // of its own.
    EXPECT_EQ(
        model().getData(),
        R"({"uuid": "m1", "type": "base64GzipCompressedGLTFBinary", "data": "data:abc", "fileName": "room.glb"})");
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":1.0,"y":1.0,"z":1.0}})");

    EXPECT_EQ(harness.call("getVenueModel", R"(["m1"])"), CallOutcome::answered("data:abc"));
    // Uuids are compared with regard to case, so "M1" is not the stored "m1". An unknown or absent
    // uuid is answered without a value, not left unanswered.
    EXPECT_EQ(harness.call("getVenueModel", R"(["M1"])"), CallOutcome::answeredVoid());
    EXPECT_EQ(harness.call("getVenueModel", "[]"), CallOutcome::answeredVoid());
}

TEST_F(VenueModelBridge, WithoutAModelTheEmptyUuidAnswersTheEmptyText)
{
    // With no model the stored uuid is empty, so an empty uuid matches it and the answer is the
    // empty data, a text and not a void answer. A null argument reads as the empty text and takes
    // the same path.
    EXPECT_EQ(harness.call("getVenueModel", R"([""])"), CallOutcome::answered(""));
    EXPECT_EQ(harness.call("getVenueModel", "[null]"), CallOutcome::answered(""));
    EXPECT_EQ(state(), R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})");
}

TEST_F(VenueModelBridge, TooFewArgumentsChangeNothingButAreAnswered)
{
    harness.call("setVenueModel", R"(["m1", "data:abc", "room.glb"])");
    const auto before = treeText(model().getValueTree());
    // Two of the three arguments are given. The call must leave the whole tree alone, not store
    // the uuid and data it did get.
    EXPECT_EQ(harness.call("setVenueModel", R"(["m2", "data:xyz"])"), CallOutcome::answeredVoid());
    EXPECT_EQ(treeText(model().getValueTree()), before);
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":1.0,"y":1.0,"z":1.0}})");
}

TEST_F(VenueModelBridge, ScalesAreSetAsGivenAndANewModelResetsThePlacement)
{
    // Setting the scale gives no answer at all, unlike setVenueModel, which is answered without a
    // value.
    EXPECT_EQ(harness.call("setVenueModelScale", "[2, 2, 2]"), CallOutcome::noAnswer());
    // Position and yaw are set on the tree directly, to give the new model something to reset
    // besides the scale.
    model().setPositionX(4.0f, nullptr);
    model().setYaw(90.0f, nullptr);
    harness.call("setVenueModel", R"(["m1", "data:abc", "room.glb"])");
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":1.0,"y":1.0,"z":1.0}})");
    EXPECT_EQ(static_cast<double>(model().getValueTree()[ids::VENUE_MODEL::positionX]), 0.0);
    EXPECT_EQ(static_cast<double>(model().getValueTree()[ids::VENUE_MODEL::yaw_deg]), 0.0);

    // Numbers given as text are converted. In the calls below a missing number becomes 0, not 1 or
    // the former value, so [0.5] gives 0.5, 0, 0; negative numbers are kept and a fourth one is
    // ignored.
    harness.call("setVenueModelScale", R"(["2", "3", "4"])");
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":2.0,"y":3.0,"z":4.0}})");
    harness.call("setVenueModelScale", "[0.5]");
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":0.5,"y":0.0,"z":0.0}})");
    harness.call("setVenueModelScale", "[1, -1, 2, 99]");
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":1.0,"y":-1.0,"z":2.0}})");
}

TEST_F(VenueModelBridge, TheSameModelAgainKeepsItsDataAndResetsTheScale)
{
    harness.call("setVenueModel", R"(["m1", "data:abc", "room.glb"])");
    harness.call("setVenueModelScale", "[3, 3, 3]");
    // Starts listening after the first model is stored, so that the repeated call alone is
    // counted. A ValueTree reports no change when a property is set to an equal value, so the same
    // three arguments must again yield exactly the same text.
    DataChanges changes(model().getValueTree());
    harness.call("setVenueModel", R"(["m1", "data:abc", "room.glb"])");
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":1.0,"y":1.0,"z":1.0}})");
}

TEST_F(VenueModelBridge, UnsettingEmptiesTheModelAndKeepsTheScale)
{
    harness.call("setVenueModel", R"(["m1", "data:abc", "room.glb"])");
    harness.call("setVenueModelScale", "[2, 2, 2]");
    EXPECT_EQ(harness.call("unsetVenueModel"), CallOutcome::noAnswer());
    EXPECT_EQ(model().getData(), "");
    // Unlike setting a model, unsetting leaves the scale at 2, 2, 2 while uuid and file name
    // become empty.
    EXPECT_EQ(state(), R"({"uuid":"","fileName":"","scale":{"x":2.0,"y":2.0,"z":2.0}})");
}

TEST_F(VenueModelBridge, ATextFromOutsideThatIsNotTheExpectedJsonGivesAnEmptyModel)
{
    struct Row
    {
        juce::String data;
        const char* document;
    };
    // A text that is no JSON object, or breaks off early, gives an empty model, whereas an object
    // with fields missing keeps what it has. The number 7 reads as "7" and null as the empty text.
    // The two rows with 200000 nested levels would exhaust the stack of a parser that recursed
    // without a limit.
    const Row rows[]{
        {"not json at all", R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
        {R"(["m1", "room.glb"])", R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
        {R"({"uuid": "m2", "data": "x"})",
         R"({"uuid":"m2","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
        {R"({"uuid": 7, "fileName": null})",
         R"({"uuid":"7","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
        {R"({"uuid": "m3", "fileName": "a.glb")",
         R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
        {juce::String::repeatedString("[", 200000),
         R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
        {"{\"uuid\": " + juce::String::repeatedString("{\"a\": ", 200000),
         R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
        {"", R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})"},
    };
    for (const auto& row : rows)
    {
        // Written past the bridge, straight into the tree, so the document has to come from the
        // tree's present text and not from what the page last sent.
        model().getValueTree().setProperty(ids::VENUE_MODEL::data, row.data, nullptr);
        // The message is cut to 40 characters, since the longest row runs to over a million.
        EXPECT_EQ(state(), row.document) << row.data.substring(0, 40);
    }
}

TEST_F(VenueModelBridge, FollowsTheShowThatOpensAndForgetsTheOneThatCloses)
{
    harness.call("setVenueModel", R"(["m0", "data:old", "old.glb"])");
    closeWithoutSaving(rig);
    // With the show closed the document is that of no model, and the old uuid no longer fetches
    // its data.
    EXPECT_EQ(state(), R"({"uuid":"","fileName":"","scale":{"x":1.0,"y":1.0,"z":1.0}})");
    EXPECT_EQ(harness.call("getVenueModel", R"(["m0"])"), CallOutcome::answeredVoid());

    const auto file = rig.temp.getChildFile("modelled.orvikshow");
    {
        // Lives in a block of its own, so this second show is gone before the rig's manager opens
        // the file it saved.
        TestShow show;
        auto stored = show.getVenueReader().getVenueModel();
        stored.setData(VenueModelRecord{"m1", VenueModelRecord::gltfType, "data:abc", "room.glb"}.toJson(),
                       nullptr);
        // Opening a show must not reset the placement as setting a model does: z stays 3 in the
        // document, beside x and y at 1.
        stored.setScaleZ(3.0f, nullptr);
        show.saveAs(file);
    }
    rig.manager->openLocalShow(file);
    EXPECT_EQ(state(), R"({"uuid":"m1","fileName":"room.glb","scale":{"x":1.0,"y":1.0,"z":3.0}})");
    EXPECT_EQ(harness.call("getVenueModel", R"(["m1"])"), CallOutcome::answered("data:abc"));
}

TEST_F(VenueModelBridge, AModelOf20MegabytesGoesThroughTheHarness)
{
    // The page sends a data URL of Base64 text.
    juce::String text("data:model/gltf-binary;base64,");
    juce::MemoryOutputStream out;
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // As 7 and 64 share no factor, each run of 64 characters uses every digit once, and i / 64
    // shifts the next run by one. So i = 0 gives A, i = 1 gives H and i = 64 gives B. The largest
    // sum is about 147 million, well within an int.
    for (int i = 0; i < 20 * 1024 * 1024; ++i)
        out.writeByte(digits[(i * 7 + i / 64) % 64]);
    text += out.toString();
    ASSERT_GT(text.length(), 20 * 1024 * 1024);

    const auto arguments = juce::JSON::toString(juce::Array<juce::var>{"big", text, "hall.glb"}, true);
    EXPECT_EQ(harness.call("setVenueModel", arguments), CallOutcome::answeredVoid());
    EXPECT_EQ(state(), R"({"uuid":"big","fileName":"hall.glb","scale":{"x":1.0,"y":1.0,"z":1.0}})");

    const auto answer = harness.call("getVenueModel", R"(["big"])");
    // The value is looked at below only if there was an answer.
    ASSERT_EQ(answer.kind, CallOutcome::Kind::answered);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 20 MB texts on a failure.
    EXPECT_TRUE(answer.value.toString() == text);
}

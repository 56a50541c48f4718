// The snapshots bridge on an offline show saved in a temporary folder: its functions as the page
// calls them, the snapshot files they leave, and "snapshots.json".

#include "bridge/kit/Json.h"
#include "bridge/snapshots/SnapshotsInterface.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "show/local/LocalShow.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace selvane;
using namespace selvane::test;

namespace
{

// The outcomes the tests below expect. Storing, loading and deleting answer with a status text
// when their arguments are of the right kinds, and give no answer otherwise; setting a transition
// time and opening the folder give none in either case.
const auto success = CallOutcome::answered(R"({"status" : "success"})");
const auto error = CallOutcome::answered(R"({"status" : "error"})");
const auto noAnswer = CallOutcome::noAnswer();

// Gives the text as a JSON literal with its quotes and escapes, so that it can be put into an
// argument list: a\b is written as "a\\b" and comes out of the parser with its single backslash
// again.
juce::String quoted(const juce::String& text)
{
    return juce::JSON::toString(juce::var(text));
}

/** Every file below the folder, as paths relative to it. */
juce::StringArray filesBelow(const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
        paths.add(entry.getFile().getRelativePathFrom(folder));
    // A directory is iterated in no fixed order, so two listings of the same files compare equal
    // only once sorted. The sort respects case.
    paths.sort(false);
    return paths;
}

// Fixture for shows that live on this machine. It opens none by itself, so a test without a show
// simply leaves out openSavedShow(). The folders that the bridge asks to reveal are collected in
// `revealed` instead of being opened.
class SnapshotsBridge : public ::testing::Test
{
protected:
    SnapshotsBridge()
        : bridge(rig.manager(), [this](const juce::File& folder) { revealed.push_back(folder); })
        , calls(bridge)
    {
    }

    /** A new offline show saved as "Gala" in the temporary folder: its snapshots lie in
        "snapshots" beside it. */
    LocalShow& openSavedShow()
    {
        rig.openOffline(8, 8);
        // The cast to a reference throws when the open show is of another kind, so the test ends
        // here and not at some later use.
        auto& show = dynamic_cast<LocalShow&>(rig.show());
        EXPECT_TRUE(show.saveAs(temp.getChildFile("Gala.orvikshow")).saved);
        return show;
    }

    // For example, "input" and "Verse" give snapshots/input/Verse.xml below the temporary folder.
    juce::File snapshotFile(const juce::String& section, const juce::String& name) const
    {
        return temp.getChildFile("snapshots").getChildFile(section).getChildFile(name + ".xml");
    }

    /** The uuid of the listed snapshot, once the folder has been scanned. */
    juce::String listedUuid(LocalShow& show, const juce::String& section, const juce::String& name)
    {
        // Scans at once, so that a file just stored is in the list without waiting for the
        // watcher's own turn.
        show.getSnapshotDirectoryWatcher().scanNow();
        juce::String uuid;
        show.forEachSnapshotSection(
            [&](const juce::String& listed, vt::SnapshotsReader snapshots)
            {
                for (const auto& snapshot : snapshots)
                    if (listed == section && snapshot.getName() == name)
                        uuid = snapshot.getUuid().toString();
            });
        // Empty when the section lists no snapshot of that name, so callers check it before they
        // build a call from it.
        return uuid;
    }

    // Empty when the immersive section has no snapshot with this uuid.
    std::optional<vt::SnapshotReader> immersiveSnapshot(const juce::String& uuid)
    {
        return rig.show().getSnapshotsListReader().getImmersiveSnapshots().get(juce::Uuid(uuid));
    }

    juce::String document() const { return web::toJsonText(bridge.getSnapshotsState()); }

    // Declared first and so destroyed last: the folder outlives the rig whose show keeps its files
    // there. The rig in turn comes before the bridge that takes its manager.
    TempFolder temp;
    BridgeRig rig;
    std::vector<juce::File> revealed;
    SnapshotsInterface bridge;
    BridgeHarness calls;
};

} // namespace

TEST_F(SnapshotsBridge, RegistersItsFiveFunctionsInOrder)
{
    // The comparison covers the order as well as the names.
    EXPECT_EQ(calls.names(), juce::StringArray({"openLocalSnapshotFolder", "deleteSnapshot", "loadSnapshot",
                                                "storeSnapshot", "setSnapshotTransitionTime"}));
}

TEST_F(SnapshotsBridge, StoresLoadsAndDeletesASnapshotAnsweringTheReplyTextAsAString)
{
    auto& show = openSavedShow();
    auto channel = show.getChannelsReader().getInputChannels()[0];
    // The value that goes into the snapshot; both loads below have to bring it back.
    channel.setGain(-6.0f, nullptr);

    const auto stored = calls.call("storeSnapshot", R"(["input", "Verse"])");
    EXPECT_EQ(stored, success);
    EXPECT_TRUE(stored.value.isString()); // the page parses the text itself
    EXPECT_TRUE(snapshotFile("input", "Verse").existsAsFile());

    // Moved away from the stored -6 dB, since a load that did nothing would otherwise pass.
    channel.setGain(3.0f, nullptr);
    EXPECT_EQ(calls.call("loadSnapshot", R"(["input", "Verse", false])"), success);
    EXPECT_FLOAT_EQ(channel.getGain(), -6.0f);
    EXPECT_EQ(show.getSnapshotsListReader().getLastLoadedInputSnapshot(), "Verse");

    // Moved away once more, so that the load with the flag true has to prove itself and does not
    // live on the result of the one before.
    channel.setGain(3.0f, nullptr);
    EXPECT_EQ(calls.call("loadSnapshot", R"(["input", "Verse", true])"), success);
    EXPECT_FLOAT_EQ(channel.getGain(), -6.0f);

    EXPECT_EQ(calls.call("deleteSnapshot", R"(["input", "Verse"])"), success);
    EXPECT_FALSE(snapshotFile("input", "Verse").exists());

    // What the show refuses comes back as its error reply.
    EXPECT_EQ(calls.call("deleteSnapshot", R"(["input", "Verse"])"), error);
    EXPECT_EQ(calls.call("loadSnapshot", R"(["input", "Verse", false])"), error);
    // "lights" is no section at all, and "Input" in the next line differs in case alone: section
    // names are compared with case.
    EXPECT_EQ(calls.call("storeSnapshot", R"(["lights", "Verse"])"), error);
    EXPECT_EQ(calls.call("loadSnapshot", R"(["Input", "Verse", true])"), error);
}

TEST_F(SnapshotsBridge, TheInstantFlagRecallsWithoutTheSnapshotsOwnTransitionTime)
{
    auto& show = openSavedShow();
    // The stored place is x = 0.5, and moveAway() below puts the source at x = -0.5, so a recall
    // has a distance of 1.0 to cover.
    auto source = show.getImmersiveReader().getSources().addSourceWithPosition({0.5f, 0.5f, 0.0f});
    ASSERT_EQ(calls.call("storeSnapshot", R"(["immersive", "Scene"])"), success);
    // The transition time is set by uuid, and the uuid is known only once a scan has listed the
    // stored file.
    const auto uuid = listedUuid(show, "immersive", "Scene");
    ASSERT_FALSE(uuid.isEmpty());
    EXPECT_EQ(calls.call("setSnapshotTransitionTime", "[\"immersive\", " + quoted(uuid) + ", 20]"), noAnswer);
    show.getSnapshotDirectoryWatcher().scanNow(); // the file now glides over 20 s

    const auto moveAway = [&] { source.setPosition({-0.5f, -0.5f, 0.0f}, nullptr); };
    // Leaves room for rounding, but none for a source that is still on its way.
    const auto atStoredPlace = [&] { return std::abs(source.getPosition().x - 0.5f) < 1.0e-4f; };

    // Instant: the stored place at the transition's next tick.
    moveAway();
    EXPECT_EQ(calls.call("loadSnapshot", R"(["immersive", "Scene", true])"), success);
    // The limit of 1 s tells the two kinds of recall apart: a glide over 20 s would still be far
    // from x = 0.5 by then.
    EXPECT_TRUE(pumpUntil(atStoredPlace, 1000ms));

    // Otherwise the file's 20 s apply: a moment later the source is on its way, far from there.
    moveAway();
    EXPECT_EQ(calls.call("loadSnapshot", R"(["immersive", "Scene", false])"), success);
    EXPECT_TRUE(pumpUntil([&] { return source.getPosition().x > -0.5f; }, 1000ms));
    // A recall that jumped would be at 0.5 already. At an even pace the source would need 10 s to
    // reach 0, far more than the 1 s the wait above allows.
    EXPECT_LT(source.getPosition().x, 0.0f);
    EXPECT_EQ(show.getSnapshotsListReader().getLastLoadedImmersiveSnapshot(), "Scene");
}

TEST_F(SnapshotsBridge, SetsAnImmersiveTransitionTimeByUuidGivenAsIntDoubleOrText)
{
    auto& show = openSavedShow();
    ASSERT_EQ(calls.call("storeSnapshot", R"(["immersive", "Scene"])"), success);
    ASSERT_EQ(calls.call("storeSnapshot", R"(["input", "Verse"])"), success);
    const auto uuid = listedUuid(show, "immersive", "Scene");
    const auto inputUuid = listedUuid(show, "input", "Verse");
    ASSERT_FALSE(uuid.isEmpty());
    ASSERT_FALSE(inputUuid.isEmpty());
    // The same uuid in another spelling: with dashes and capitals, where the list gives 32 plain
    // lower-case digits.
    const auto dashed = juce::Uuid(uuid).toDashedString().toUpperCase();

    struct Case
    {
        const char* what;
        juce::Array<juce::var> arguments;
        // The time the snapshot holds after the call, whether the call changed it or not.
        float expected;
    };
    // The cases run in this order on one snapshot, and each starts from the time the one before
    // left. The refused ones expect -1 because the last accepted case stored it; a case added
    // between them that is accepted changes what all later ones must expect.
    const Case cases[]{
        {"an int", {"immersive", uuid, 3}, 3.0f},
        {"a double", {"immersive", uuid, 2.5}, 2.5f},
        {"a 64-bit int", {"immersive", uuid, juce::int64(7)}, 7.0f},
        {"the dashed upper-case uuid", {"immersive", dashed, 1.5}, 1.5f},
        {"zero", {"immersive", uuid, 0}, 0.0f},
        {"a negative time, stored as it is", {"immersive", uuid, -1}, -1.0f},
        // Refused: nothing changes.
        {"seconds as text", {"immersive", uuid, "4"}, -1.0f},
        {"seconds as a boolean", {"immersive", uuid, true}, -1.0f},
        {"not a number", {"immersive", uuid, std::numeric_limits<double>::quiet_NaN()}, -1.0f},
        {"infinite", {"immersive", uuid, std::numeric_limits<double>::infinity()}, -1.0f},
        {"beyond a float", {"immersive", uuid, 1.0e300}, -1.0f},
        {"seconds missing (void)", {"immersive", uuid, juce::var()}, -1.0f},
        {"another section", {"input", uuid, 5}, -1.0f},
        {"Immersive", {"Immersive", uuid, 5}, -1.0f},
        {"an unknown uuid", {"immersive", juce::Uuid().toString(), 5}, -1.0f},
        {"no uuid at all", {"immersive", "zz", 5}, -1.0f},
        {"the null uuid", {"immersive", juce::Uuid::null().toString(), 5}, -1.0f},
        {"too many digits", {"immersive", uuid + "0", 5}, -1.0f},
        {"the uuid as a number", {"immersive", 12, 5}, -1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Accepted and refused calls look the same to the caller, so only the stored time below
        // tells them apart.
        EXPECT_EQ(calls.callWith("setSnapshotTransitionTime", c.arguments), noAnswer);
        EXPECT_FLOAT_EQ(immersiveSnapshot(uuid)->getTransitionTime(), c.expected);
    }

    // An input snapshot's time is not the page's to set.
    const auto inputSnapshot = show.getSnapshotsListReader().getInputSnapshots().get(juce::Uuid(inputUuid));
    // Two ways to name the input snapshot follow: under its own section, and by its uuid under
    // "immersive". Neither may write the 9.
    const auto before = inputSnapshot->getTransitionTime();
    EXPECT_EQ(calls.call("setSnapshotTransitionTime", "[\"input\", " + quoted(inputUuid) + ", 9]"), noAnswer);
    EXPECT_EQ(calls.call("setSnapshotTransitionTime", "[\"immersive\", " + quoted(inputUuid) + ", 9]"),
              noAnswer);
    EXPECT_EQ(inputSnapshot->getTransitionTime(), before);

    // The show's folder watcher carries the time into the snapshot file.
    EXPECT_EQ(calls.call("setSnapshotTransitionTime", "[\"immersive\", " + quoted(uuid) + ", 4.5]"),
              noAnswer);
    // The setter changes the list in memory; this scan writes the new time to the file now, so
    // that it can be read back below.
    show.getSnapshotDirectoryWatcher().scanNow();
    const auto root = juce::XmlDocument::parse(snapshotFile("immersive", "Scene"));
    // Parsing gives null when the file is missing or is no valid XML, so this has to hold before
    // the attribute is read.
    ASSERT_NE(root, nullptr);
    // 4.5 has an exact binary form, so it survives the way through float and text unchanged.
    EXPECT_DOUBLE_EQ(root->getDoubleAttribute("transitionTime_s"), 4.5);
}

TEST_F(SnapshotsBridge, CallsWithMissingOrWrongArgumentsDoNothingAndAreNotAnswered)
{
    openSavedShow();
    // The listing already holds the saved show, and comparing it again below shows both added and
    // removed files.
    const auto before = filesBelow(temp.getFile());
    struct Case
    {
        const char* name;
        const char* arguments;
    };
    // Too few arguments, or one of the wrong kind. Nothing is converted: neither 1 nor "true"
    // passes for a boolean, and 3 is not taken as the name "3". Such calls get no answer, unlike
    // well-formed ones that are refused, which get the error reply.
    const Case cases[]{
        {"loadSnapshot", R"(["input", "Verse"])"},
        {"loadSnapshot", R"(["input", "Verse", 1])"},
        {"loadSnapshot", R"(["input", "Verse", "true"])"},
        {"storeSnapshot", R"(["input"])"},
        {"storeSnapshot", R"(["input", 3])"},
        {"storeSnapshot", R"([1, "Verse"])"},
        {"deleteSnapshot", "[]"},
        {"deleteSnapshot", R"([null, "Verse"])"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.name) + " " + c.arguments);
        EXPECT_EQ(calls.call(c.name, c.arguments), noAnswer);
    }
    EXPECT_EQ(filesBelow(temp.getFile()), before);
    // Arguments beyond those read are ignored.
    EXPECT_EQ(calls.call("storeSnapshot", R"(["input", "Verse", "extra", 4])"), success);
}

TEST_F(SnapshotsBridge, NamesThatAreNoPlainFileNamesGetTheErrorReplyAndWriteNothing)
{
    openSavedShow();
    // Gives the deletions and loads below a real snapshot that has to survive them.
    ASSERT_EQ(calls.call("storeSnapshot", R"(["input", "Keep"])"), success);
    // The show's own folder, and the places a name could lead out to (other tests write
    // beside the show's folder at the same time, so that is not watched as a whole).
    const auto before = filesBelow(temp.getFile());
    // Each place is watched under the bare name and with ".xml", the ending that snapshot files
    // carry.
    const juce::Array<juce::File> outside{juce::File("/tmp/Escape"),
                                          juce::File("/tmp/Escape.xml"),
                                          temp.getFile().getSiblingFile("Escape"),
                                          temp.getFile().getSiblingFile("Escape.xml"),
                                          juce::File("~/Escape"),
                                          juce::File("~/Escape.xml")};

    // Parent steps, both kinds of slash, the home sign, an absolute path, an empty and a blank
    // name, and one that ends in a dot.
    const juce::StringArray names{"..", "../Escape", "a/b",  "~",           "~Escape",
                                  "",   "  ",        "a\\b", "/tmp/Escape", "Dot."};
    for (const auto& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        for (const auto* function : {"storeSnapshot", "deleteSnapshot"})
            EXPECT_EQ(calls.call(function, "[\"input\", " + quoted(name) + "]"), error);
        // Stands outside the loop because a load needs its third argument: without the flag it
        // would get no answer at all instead of the error.
        EXPECT_EQ(calls.call("loadSnapshot", "[\"input\", " + quoted(name) + ", true]"), error);
    }
    // The same for the section, which names a folder and so could lead out just as a name could.
    for (const auto* section : {"../input", "input/..", "~"})
    {
        SCOPED_TRACE(section);
        EXPECT_EQ(calls.call("storeSnapshot", "[" + quoted(section) + ", \"Escape\"]"), error);
        EXPECT_EQ(calls.call("deleteSnapshot", "[" + quoted(section) + ", \"Keep\"]"), error);
    }
    EXPECT_EQ(filesBelow(temp.getFile()), before);
    for (const auto& file : outside)
        EXPECT_FALSE(file.exists()) << file.getFullPathName();
    EXPECT_TRUE(snapshotFile("input", "Keep").existsAsFile());
}

TEST_F(SnapshotsBridge, WithoutAShowTheRequestsAnswerErrorAndTheRestDoNothing)
{
    EXPECT_EQ(calls.call("storeSnapshot", R"(["input", "Verse"])"), error);
    EXPECT_EQ(calls.call("loadSnapshot", R"(["input", "Verse", true])"), error);
    EXPECT_EQ(calls.call("deleteSnapshot", R"(["input", "Verse"])"), error);
    // The uuid has the right form, 32 hex digits, and the section and time are valid too, so
    // nothing but the missing show is left as the reason for doing nothing.
    EXPECT_EQ(
        calls.call("setSnapshotTransitionTime", R"(["immersive", "0123456789abcdef0123456789abcdef", 1])"),
        noAnswer);
    EXPECT_EQ(calls.call("openLocalSnapshotFolder"), noAnswer);
    EXPECT_TRUE(revealed.empty());
    // Without a show the document has no keys at all, whereas an open show without snapshots still
    // lists its four sections.
    EXPECT_EQ(document(), "{}");
}

TEST_F(SnapshotsBridge, OpenLocalSnapshotFolderRevealsTheOfflineShowsFolderOnly)
{
    openSavedShow();
    EXPECT_EQ(calls.call("openLocalSnapshotFolder", R"(["ignored"])"), noAnswer);
    // Has to hold before the first entry is read.
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], temp.getChildFile("snapshots"));

    // A folder that is gone opens nothing.
    revealed.clear();
    temp.getChildFile("snapshots").deleteRecursively();
    EXPECT_EQ(calls.call("openLocalSnapshotFolder"), noAnswer);
    EXPECT_TRUE(revealed.empty());

    // The same bridge stays in use while the show under it changes from an offline to a remote
    // one.
    rig.closeShow();
    rig.openRemoteWithoutCore();
    EXPECT_EQ(calls.call("openLocalSnapshotFolder"), noAnswer);
    EXPECT_TRUE(revealed.empty());
}

TEST_F(SnapshotsBridge, DocumentOfAShowWithoutSnapshots)
{
    openSavedShow();
    // Empty sections are written as empty arrays and unset names as empty strings, so all keys are
    // there from the start.
    EXPECT_EQ(document(), R"({"input":[],"output":[],"venue":[],"immersive":[],)"
                          R"("lastLoaded":{"input":"","output":"","venue":"","immersive":""}})");
}

TEST_F(SnapshotsBridge, DocumentListsTheSnapshotsOfAllFourSectionsAndTheLastLoaded)
{
    auto& show = openSavedShow();
    for (const auto* call : {R"(["input", "Verse"])", R"(["output", "Mains"])", R"(["venue", "Hall"])",
                             R"(["immersive", "Intro"])", R"(["immersive", "Outro"])"})
        ASSERT_EQ(calls.call("storeSnapshot", call), success);
    const auto verse = listedUuid(show, "input", "Verse");
    const auto mains = listedUuid(show, "output", "Mains");
    const auto hall = listedUuid(show, "venue", "Hall");
    const auto intro = listedUuid(show, "immersive", "Intro");
    const auto outro = listedUuid(show, "immersive", "Outro");
    // 0.1 has no exact float: the nearest one, widened to a double, is the 0.10000000149011612
    // expected below. The 3 for "Outro" is exact and is written as 3.0.
    EXPECT_EQ(calls.call("setSnapshotTransitionTime", "[\"immersive\", " + quoted(intro) + ", 0.1]"),
              noAnswer);
    EXPECT_EQ(calls.call("setSnapshotTransitionTime", "[\"immersive\", " + quoted(outro) + ", 3]"), noAnswer);
    // Loading in two of the four sections shows that the last-loaded names are kept apart:
    // "output" and "venue" stay empty although they have snapshots.
    ASSERT_EQ(calls.call("loadSnapshot", R"(["input", "Verse", true])"), success);
    ASSERT_EQ(calls.call("loadSnapshot", R"(["immersive", "Outro", true])"), success);

    // The folder lists the immersive files in the order it finds them.
    juce::StringArray immersive;
    for (const auto& snapshot : show.getSnapshotsListReader().getImmersiveSnapshots())
        immersive.add(snapshot.getName());
    const auto introItem =
        R"({"uuid":")" + intro + R"(","name":"Intro","transitionTime_s":0.10000000149011612})";
    const auto outroItem = R"({"uuid":")" + outro + R"(","name":"Outro","transitionTime_s":3.0})";
    // With two snapshots the first name settles the order, and the document is expected to follow
    // the list's.
    const auto immersiveItems =
        immersive[0] == "Intro" ? introItem + "," + outroItem : outroItem + "," + introItem;

    EXPECT_EQ(document(),
              R"({"input":[{"uuid":")" + verse + R"(","name":"Verse","transitionTime_s":0.0}],)" +
                  R"("output":[{"uuid":")" + mains + R"(","name":"Mains","transitionTime_s":0.0}],)" +
                  R"("venue":[{"uuid":")" + hall + R"(","name":"Hall","transitionTime_s":0.0}],)" +
                  R"("immersive":[)" + immersiveItems + "]," +
                  R"("lastLoaded":{"input":"Verse","output":"","venue":"","immersive":"Outro"}})");
    for (const auto& uuid : {verse, mains, hall, intro, outro})
    {
        // The page gets uuids as 32 lower-case hex digits without dashes.
        EXPECT_EQ(uuid.length(), 32);
        EXPECT_TRUE(uuid.containsOnly("0123456789abcdef"));
    }
}

TEST_F(SnapshotsBridge, AListWithoutASectionsCollectionIsReadWithoutEndingTheProgram)
{
    // A remote show's list is the Core's copy, which may lack a collection.
    auto& remote = rig.openRemoteWithoutCore();
    // A ValueTree is a handle on shared data, so removing the child here takes it out of the
    // show's own list.
    auto list = remote.getSnapshotsListReader().getValueTree();
    list.removeChild(list.getChildWithProperty(ids::_special::id, vt::collections::IMMERSIVE_SNAPSHOTS),
                     nullptr);

    // The missing collection reads as an empty one, so the document keeps its "immersive" key.
    EXPECT_EQ(document(), R"({"input":[],"output":[],"venue":[],"immersive":[],)"
                          R"("lastLoaded":{"input":"","output":"","venue":"","immersive":""}})");
    // The setter searches the very collection that was removed, so it has to cope with its absence
    // as well.
    EXPECT_EQ(
        calls.call("setSnapshotTransitionTime", R"(["immersive", "0123456789abcdef0123456789abcdef", 1])"),
        noAnswer);
}

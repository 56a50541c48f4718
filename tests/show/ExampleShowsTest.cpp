// The example shows the program carries, opened through the show manager: what each holds, and
// what happens to archives that lack or damage their show document or reach outside their folder.

#include "show/local/OfflineShow.h"
#include "show/manager/ShowManager.h"
#include "show/support/ManagerTestSupport.h"
#include "show/support/ShowTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <map>

using namespace selvane;
using namespace selvane::test;

namespace
{

// Gathers the snapshot names by section, in the order of the lists. StringArray compares in order,
// so the expected names have to be in list order too.
std::map<juce::String, juce::StringArray> snapshotsOf(const Show& show)
{
    std::map<juce::String, juce::StringArray> names;
    show.forEachSnapshotSection(
        [&](const juce::String& section, vt::SnapshotsReader list)
        {
            // Indexing the map adds the section even when its list is empty, so a section without
            // snapshots still shows up in a comparison.
            auto& inSection = names[section];
            for (int i = 0; i < list.size(); ++i)
                inSection.add(list[i].getName());
        });
    return names;
}

/** Archives of the test's own in place of the embedded ones. */
struct OwnArchives
{
    // Keeps the archive's bytes for as long as the object lives. Tests declare it before the rig,
    // so it is destroyed after the rig that was given its archives.
    explicit OwnArchives(juce::MemoryBlock office)
        : officeBytes(std::move(office))
    {
    }

    ExampleShowArchives archives() const
    {
        // Starting from the embedded set leaves the other examples as they are; only the one
        // loaded as "SelvaneOffice" is exchanged.
        auto examples = ExampleShowArchives::embedded();
        examples.selvaneOffice = {officeBytes.getData(), officeBytes.getSize()};
        return examples;
    }

    juce::MemoryBlock officeBytes;
};

// Lets a real show without a file write the document, so the text has the form the program itself
// produces and differs only in its name.
juce::String showDocumentText(const juce::String& name)
{
    LocalShow show(ShowType::local, juce::File());
    show.getShowReader().setName(name, nullptr);
    return show.createShowXml()->toString();
}

} // namespace

TEST(ExampleShows, EachOpensAsANewOfflineShowWithoutAFile)
{
    // `example` is the key given to loadExampleShow, while `name` is what the opened show calls
    // itself; "SelvaneOffice" and "Selvane Office" differ by a space.
    struct Expected
    {
        const char* example;
        const char* name;
        int inputs;
        int outputs;
        std::map<juce::String, juce::StringArray> snapshots;
    };
    const std::vector<Expected> examples{
        {"SelvaneOffice",
         "Selvane Office",
         256,
         64,
         {{"input", {"Meeting inputs"}},
          {"output", {"Meeting outputs"}},
          {"venue", {"Office"}},
          {"immersive", {"Meeting"}}}},
        {"VantaLab",
         "VantaLab",
         128,
         128,
         {{"input", {"Lab inputs"}},
          {"output", {"Lab outputs"}},
          {"venue", {"Dome"}},
          {"immersive", {"Orbit"}}}},
        {"GrandTheatre",
         "Grand Theatre",
         256,
         256,
         {{"input", {"Show inputs"}},
          {"output", {"Show outputs"}},
          {"venue", {"Main hall"}},
          {"immersive", {"Act 1", "Act 2", "Act 3", "Act 4"}}}},
    };

    ManagerRig rig;
    rig.follow("A");
    // An ordinary show is opened first, so that the recent list has been used before it is
    // recorded and the first example has a show to close.
    const auto file = rig.writeShow("shows/Gala.orvikshow", "Gala");
    rig.manager->openLocalShow(file);
    const auto recentBefore = rig.manager->getRecentlyOpenedShows().getEntries();

    for (const auto& expected : examples)
    {
        SCOPED_TRACE(expected.example);
        // Cleared in each round, so the journal holds this one load: the show before it, Gala or
        // the previous example, closes before the new one opens.
        rig.journal.clear();
        rig.manager->loadExampleShow(expected.example);
        EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed", "A opened"}));

        // The cast yields null for any other kind of show, and the assertion then ends the test
        // before the pointer is used.
        auto* show = dynamic_cast<OfflineShow*>(rig.manager->getCurrentShow());
        ASSERT_NE(show, nullptr);
        EXPECT_FALSE(show->hasFile());
        EXPECT_FALSE(show->isDirty());
        const auto reader = show->getShowReader();
        EXPECT_EQ(reader.getName(), expected.name);
        EXPECT_EQ(reader.getNumInputChannels(), expected.inputs);
        EXPECT_EQ(reader.getNumOutputChannels(), expected.outputs);
        // The channel lists are counted as well as the declared numbers, since a document could
        // state 256 channels and the lists still hold fewer.
        EXPECT_EQ(show->getChannelsReader().getInputChannels().size(), expected.inputs);
        EXPECT_EQ(show->getChannelsReader().getOutputChannels().size(), expected.outputs);
        EXPECT_GT(show->getImmersiveReader().getSources().size(), 0);

        const auto folder = show->getSnapshotDirectory();
        EXPECT_TRUE(show->getSnapshotDirectoryWatcher().isTemporary());
        // The show document must not lie at the top of the snapshot folder, because the show
        // counts as new and has no file.
        EXPECT_TRUE(folder.findChildFiles(juce::File::findFiles, false, "*.orvikshow").isEmpty());
        // The lists are compared straight after this call, so the scan is run here instead of
        // waiting for the watcher to notice the files.
        show->getSnapshotDirectoryWatcher().scanNow();
        EXPECT_EQ(snapshotsOf(*show), expected.snapshots);

        // Each snapshot can be recalled into the show.
        for (const auto& [section, names] : expected.snapshots)
            for (const auto& name : names)
            {
                juce::String reply;
                // The reply is read as soon as the call returns, without pumping messages, so this
                // test relies on the callback running before then.
                show->loadSnapshot(section, name, 0.0, [&](const juce::String& r) { reply = r; });
                EXPECT_EQ(reply, LocalShow::successReply) << section << " " << name;
            }
    }
    // After three examples the recent list must equal the one taken before them: examples are not
    // entered in it.
    EXPECT_EQ(rig.manager->getRecentlyOpenedShows().getEntries(), recentBefore);
}

TEST(ExampleShows, OpeningOneTwiceGivesTwoShowsEachWithItsOwnFolder)
{
    ManagerRig rig;
    rig.manager->loadExampleShow("VantaLab");
    // The path is kept by value, since the show it came from is closed by the second load.
    const auto first = rig.currentLocal()->getSnapshotDirectory();
    ASSERT_TRUE(first.isDirectory());

    rig.manager->loadExampleShow("VantaLab");
    const auto second = rig.currentLocal()->getSnapshotDirectory();
    EXPECT_NE(first, second);
    // The first folder goes when its show is replaced, so opening examples repeatedly does not
    // pile up folders.
    EXPECT_FALSE(first.exists());
    EXPECT_TRUE(second.getChildFile("immersive/Orbit.xml").existsAsFile());

    // Saving asks for a location, as for any new show.
    rig.manager->saveShow({});
    ASSERT_EQ(rig.dialogs.count(), 1u);
    EXPECT_EQ(rig.dialogs.last().title, "Save Show");
}

// The name differs from "SelvaneOffice" only in letter case, which shows that the lookup is exact.
TEST(ExampleShows, AnUnknownNameIsLoggedAndChangesNothing)
{
    ManagerRig rig;
    rig.follow("A");
    rig.manager->openNewShow();
    // The touch gives the open show something to lose. In the cancelling test the same step brings
    // up the save question; here none may appear, so the name has to be looked up before the open
    // show is dealt with.
    rig.touch();
    auto* show = rig.manager->getCurrentShow();
    rig.journal.clear();

    const LogSince log;
    rig.manager->loadExampleShow("selvaneoffice");
    EXPECT_TRUE(hasErrorLineWith(log.text(), "Example show not found: selvaneoffice"));
    EXPECT_EQ(rig.prompt.count(), 0u);
    EXPECT_TRUE(rig.journal.empty());
    EXPECT_EQ(rig.manager->getCurrentShow(), show);
}

TEST(ExampleShows, CancellingTheQuestionOpensNothingAndLogsNothing)
{
    ManagerRig rig;
    rig.manager->openNewShow();
    rig.touch();
    auto* show = rig.manager->getCurrentShow();

    const LogSince log;
    rig.manager->loadExampleShow("GrandTheatre");
    // The answer comes after loadExampleShow has returned, so the load has to wait for it and must
    // not touch the current show meanwhile.
    rig.prompt.answer(SaveAnswer::cancel);
    EXPECT_EQ(rig.manager->getCurrentShow(), show);
    // Other threads of the program (the event queue starting) may log meanwhile: nothing about
    // the example, and no error at all.
    EXPECT_FALSE(log.contains("GrandTheatre")) << log.text();
    EXPECT_FALSE(hasErrorLineWith(log.text(), "")) << log.text();
}

TEST(ExampleShows, AnArchiveWithoutAUsableDocumentLeavesNoShow)
{
    // `what` labels the case in a failure message, and `error` is the text that has to stand in a
    // logged error line.
    struct Case
    {
        const char* what;
        juce::MemoryBlock archive;
        const char* error;
    };
    // The cases fail at three stages. In the first three no entry of the exact name is found, and
    // data that is no ZIP counts as an archive without entries. The next two find the document but
    // do not accept it as XML, the type declaration included. The last parses, and the show
    // refuses its channel count of -4.
    const std::vector<Case> cases{
        {"no show document", makeArchive({{"input/A.xml", "<a/>"}}),
         "Example show file not found in zip: SelvaneOffice"},
        {"a document of another letter case",
         makeArchive({{"selvaneoffice.orvikshow", showDocumentText("x")}}),
         "Example show file not found in zip: SelvaneOffice"},
        {"no ZIP at all", juce::MemoryBlock("not a zip", 9),
         "Example show file not found in zip: SelvaneOffice"},
        {"a document that is no XML", makeArchive({{"SelvaneOffice.orvikshow", "just words"}}),
         "Failed to parse XML for example show: SelvaneOffice"},
        {"a document with a type declaration",
         makeArchive({{"SelvaneOffice.orvikshow", "<!DOCTYPE x [<!ENTITY e \"e\">]><SelvaneOrvikShow/>"}}),
         "Failed to parse XML for example show: SelvaneOffice"},
        {"a document that is refused",
         makeArchive({{"SelvaneOffice.orvikshow", "<SelvaneOrvikShow name=\"x\" numInputChannels=\"-4\"/>"}}),
         "Example show SelvaneOffice is not opened"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const OwnArchives own(c.archive);
        ManagerRig rig(own.archives());
        rig.follow("A");
        rig.manager->openNewShow();
        rig.journal.clear();

        const LogSince log;
        rig.manager->loadExampleShow("SelvaneOffice");
        EXPECT_TRUE(hasErrorLineWith(log.text(), c.error)) << log.text();
        // The open show is closed before the document proves unusable, so "A opened" never follows
        // and the manager ends up without a show.
        EXPECT_EQ(rig.journal, (Journal{"A closing", "A closed"}));
        EXPECT_FALSE(rig.manager->hasShow());
    }
}

TEST(ExampleShows, AnArchiveReachingOutsideItsFolderWritesNothing)
{
    TempFolder outside;
    const auto target = outside.getChildFile("escaped.xml");
    // Surplus parent steps stop at the root folder, so the count only has to be large enough. The
    // full path begins with a slash, which joins it to the last "..".
    const auto relativeTarget =
        juce::String("../../../../../../../../../../..") + target.getFullPathName(); // many levels up
    // The harmless entry stands before the escaping one, to show that the whole archive is refused
    // and not just the one entry.
    const OwnArchives own(makeArchive({{"SelvaneOffice.orvikshow", showDocumentText("Escape")},
                                       {"input/Fine.xml", "<a/>"},
                                       {relativeTarget, "<a/>"}}));
    ManagerRig rig(own.archives());

    const LogSince log;
    rig.manager->loadExampleShow("SelvaneOffice");
    EXPECT_TRUE(hasErrorLineWith(log.text(), "Example show SelvaneOffice is not fully unpacked"))
        << log.text();
    EXPECT_FALSE(target.exists());

    // The show opens with its document; nothing of the refused archive was unpacked.
    auto* show = rig.currentLocal();
    // An archive that cannot be unpacked is an error in the log but does not stop the opening: the
    // document is read from the archive independently of the unpacking.
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->getShowReader().getName(), "Escape");
    EXPECT_FALSE(show->getSnapshotDirectory().getChildFile("input/Fine.xml").exists());
}

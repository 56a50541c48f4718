// The archive a show is uploaded in: which files it takes from the show's folder, under which
// names, and what happens when it cannot be made.

#include "RemoteShowTestSupport.h"

#include "support/Pump.h"
#include "support/TempFolder.h"

#include "corelink/remote/UploadArchive.h"
#include "corelink/requests/Request.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

/** A show folder: the show file and whatever else a test puts beside it. */
struct ShowFolder
{
    // The members are initialised before this body runs, so the folder already exists when the
    // show file is written.
    ShowFolder() { EXPECT_TRUE(showFile.replaceWithText("<SelvaneOrvikShow name=\"Gala\"/>")); }

    juce::File put(const juce::String& path, const juce::String& text)
    {
        // The path may name sub-folders, which are created as needed. Failures are reported but do
        // not stop the test, because ASSERT cannot be used in a function that returns a value.
        const auto file = folder.getChildFile(path);
        EXPECT_TRUE(file.getParentDirectory().createDirectory());
        EXPECT_TRUE(file.replaceWithText(text));
        return file;
    }

    TempFolder folder;
    // Must stay below the folder, since members are initialised in the order of their declaration
    // and this one is derived from it.
    juce::File showFile = folder.getChildFile("Gala.orvikshow");
};

// For comparing entry lists where the order is not part of the expectation. The array is taken by
// value, so the caller's order is untouched.
juce::StringArray sorted(juce::StringArray names)
{
    names.sort(false);
    return names;
}

} // namespace

// Surrounds the wanted files with ones that must stay out: another extension, an XML file outside
// any section, one a level too deep, and a section holding no XML file.
TEST(UploadArchive, HoldsTheShowFileAndTheXmlFilesOfEachSnapshotSection)
{
    ShowFolder show;
    show.put("snapshots/input/Quiet.xml", "<snapshotFile name=\"Quiet\"/>");
    show.put("snapshots/input/notes.txt", "not a snapshot");
    show.put("snapshots/output/Main.xml", "<snapshotFile name=\"Main\"/>");
    show.put("snapshots/stray.xml", "directly in the snapshots folder");
    show.put("snapshots/venue/old/Deep.xml", "one level too deep");
    show.put("snapshots/immersive/.keep", "");
    // A snapshot reached through a link is stored with its contents, not as a link.
    const auto outside = show.put("elsewhere/Shared.xml", "<snapshotFile name=\"Shared\"/>");
    // The link is made inside the input section, whose folder exists because of the files put
    // there above.
    ASSERT_TRUE(outside.createSymbolicLink(show.folder.getChildFile("snapshots/input/Shared.xml"), false));

    const auto archive = createUploadArchive(show.showFile);
    ASSERT_TRUE(archive.has_value());
    const auto names = entryNames(*archive);
    ASSERT_FALSE(names.isEmpty());
    // Checked before sorting: the show file has to be the first entry.
    EXPECT_EQ(names[0], "Gala.orvikshow");
    EXPECT_EQ(sorted(names), sorted({"Gala.orvikshow", "snapshots/input/Quiet.xml",
                                     "snapshots/input/Shared.xml", "snapshots/output/Main.xml"}));
    EXPECT_EQ(entryText(*archive, "Gala.orvikshow"), "<SelvaneOrvikShow name=\"Gala\"/>");
    EXPECT_EQ(entryText(*archive, "snapshots/output/Main.xml"), "<snapshotFile name=\"Main\"/>");
    // entryText() gives nothing for an entry stored as a link, so this also proves that the linked
    // file was stored as an ordinary one.
    EXPECT_EQ(entryText(*archive, "snapshots/input/Shared.xml"), "<snapshotFile name=\"Shared\"/>");
}

TEST(UploadArchive, AShowWithoutSnapshotSectionsTravelsAlone)
{
    for (const bool withLooseFiles : {false, true})
    {
        SCOPED_TRACE(withLooseFiles ? "snapshots folder without sub-folders" : "no snapshots folder");
        // Each pass gets a folder of its own, so the loose file cannot leak from one case into the
        // other.
        ShowFolder show;
        if (withLooseFiles)
            show.put("snapshots/Loose.xml", "x");
        const auto archive = createUploadArchive(show.showFile);
        ASSERT_TRUE(archive.has_value());
        EXPECT_EQ(entryNames(*archive), juce::StringArray("Gala.orvikshow"));
    }
}

// The entry takes the name of the link, while its text comes from the file the link points to.
TEST(UploadArchive, AShowFileReachedThroughALinkIsStoredWithItsContents)
{
    ShowFolder show;
    const auto link = show.folder.getChildFile("Linked.orvikshow");
    ASSERT_TRUE(show.showFile.createSymbolicLink(link, false));
    const auto archive = createUploadArchive(link);
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(entryNames(*archive), juce::StringArray("Linked.orvikshow"));
    EXPECT_EQ(entryText(*archive, "Linked.orvikshow"), "<SelvaneOrvikShow name=\"Gala\"/>");
}

// Any file that cannot be read means no archive at all, rather than one that lacks an entry.
TEST(UploadArchive, NoArchiveWhenAFileIsMissingOrUnreadable)
{
    ShowFolder show;
    EXPECT_FALSE(createUploadArchive(show.folder.getChildFile("Missing.orvikshow")).has_value());
    EXPECT_FALSE(createUploadArchive(juce::File()).has_value());
    EXPECT_FALSE(createUploadArchive(show.folder.getFile()).has_value()); // a folder is no show file

    // A snapshot link that leads nowhere cannot be read.
    ASSERT_TRUE(show.folder.getChildFile("snapshots/input").createDirectory());
    // The target gone.xml is never created. The show file itself is readable, so the broken
    // snapshot link alone must prevent the archive.
    ASSERT_TRUE(show.folder.getChildFile("gone.xml")
                    .createSymbolicLink(show.folder.getChildFile("snapshots/input/Gone.xml"), false));
    EXPECT_FALSE(createUploadArchive(show.showFile).has_value());
}

// Follows a successful upload up to the request the simulator received, then checks that a missing
// show file ends in a direct error without any request.
TEST(RemoteShowUpload, SendsTheArchiveInBase64OrAnswersTheErrorAtOnceAndSendsNothing)
{
    RemoteLink link(false);
    ASSERT_TRUE(link.open());
    auto& show = *link.show;

    ShowFolder folder;
    folder.put("snapshots/venue/Wide.xml", "<snapshotFile name=\"Wide\"/>");
    TextOutcome uploaded;
    show.uploadShow(folder.showFile, uploaded.callback());
    ASSERT_TRUE(pumpUntil([&] { return uploaded.ended(); }));
    EXPECT_EQ(parsed(uploaded.values[0])["status"].toString(), "success");

    const auto& request = link.lastRequest();
    EXPECT_EQ(request.name(), "manageShows");
    const auto payload = parsed(request.payload());
    // The order of the properties is checked too: the action comes before the data.
    EXPECT_EQ(payload.getDynamicObject()->getProperties().getName(0).toString(), "action");
    EXPECT_EQ(payload.getDynamicObject()->getProperties().getName(1).toString(), "data");
    // The Base64 text must be one unbroken line.
    EXPECT_FALSE(payload["data"].toString().containsAnyOf("\r\n"));
    const auto archive = uploadedArchive(request.payload());
    ASSERT_TRUE(archive.has_value());
    // Builds the archive again from the unchanged files and compares byte for byte, so the result
    // may depend on the files but not on the moment of the call.
    EXPECT_EQ(*archive, *createUploadArchive(folder.showFile));
    EXPECT_EQ(entryNames(*archive), juce::StringArray("Gala.orvikshow", "snapshots/venue/Wide.xml"));

    // Without an archive the callback hears at once, and nothing goes to the Core or waits.
    const auto requestsBefore = link.core().getRequests().size();
    TextOutcome failed;
    show.uploadShow(folder.folder.getChildFile("Missing.orvikshow"), failed.callback());
    // Nothing has been pumped since the call, so the callback must have run inside uploadShow().
    ASSERT_EQ(failed.values.size(), 1u);
    EXPECT_EQ(failed.values[0], v2::CoreConnection::createErrorJson("Failed to create upload archive."));
    EXPECT_EQ(parsed(failed.values[0])["message"].toString(), "Failed to create upload archive.");
    // A request still on its way would not be counted yet, so everything sent is delivered before
    // the count is compared.
    ASSERT_TRUE(link.showToCoreDelivered());
    EXPECT_EQ(link.core().getRequests().size(), requestsBefore);
    // Had the failed upload left a waiting request behind, its time-out would now call the
    // callback a second time.
    link.clock.passAllTimeouts();
    ASSERT_TRUE(link.coreToShowDelivered());
    ASSERT_TRUE(drainPostedMessages());
    EXPECT_EQ(failed.values.size(), 1u);
}

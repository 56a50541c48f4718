// Whole shows between the Core simulator's store and the disk: a download lands in the folder
// the user chose and opens; a refused, broken or hostile download writes nothing; an upload of
// an offline show with its snapshots reaches the store; and each way the user or the show can
// end an operation early gives its answer.

#include "bridge/show/DownloadedShowArchive.h"
#include "bridge/show/ShowBridgeTestSupport.h"
#include "support/Pump.h"

using namespace selvane;
using namespace selvane::test;

namespace
{

using Transfer = ShowManagementInterface;

juce::String base64(const juce::MemoryBlock& block)
{
    return juce::Base64::toBase64(block.getData(), block.getSize());
}

/** A Core answer that sends `archive` as the show. */
juce::String downloadAnswer(const juce::String& archiveText)
{
    return R"({"status" : "success", "message" : )" + juce::JSON::toString(juce::var(archiveText)) + "}";
}

/** Every file below the folder, as paths relative to it, sorted. */
juce::StringArray filesBelow(const juce::File& folder)
{
    juce::StringArray paths;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add(entry.getFile().getRelativePathFrom(folder));
    paths.sort(false);
    return paths;
}

/** Two stored entries whose second claims ten bytes more than it holds, so unpacking fails
    after the first has been written. */
juce::MemoryBlock archiveFailingAtItsSecondEntry()
{
    juce::ZipFile::Builder builder;
    const juce::String first = "<SelvaneOrvikShow/>";
    const juce::String second = "<snapshotFile/>";
    builder.addEntry(new juce::MemoryInputStream(first.toRawUTF8(), first.getNumBytesAsUTF8(), true), 0,
                     "Broken.orvikshow", juce::Time());
    builder.addEntry(new juce::MemoryInputStream(second.toRawUTF8(), second.getNumBytesAsUTF8(), true), 0,
                     "snapshots/input/A.xml", juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    auto block = out.getMemoryBlock();

    // The second central directory record: its uncompressed size lies 24 bytes in.
    auto* bytes = static_cast<std::uint8_t*>(block.getData());
    int found = 0;
    for (size_t i = 0; i + 28 < block.getSize(); ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2 && ++found == 2)
            bytes[i + 24] = static_cast<std::uint8_t>(bytes[i + 24] + 10);
    EXPECT_EQ(found, 2);
    return block;
}

class ShowTransferBridge : public ShowBridgeFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(rig.openRemote()); }

    coresim::RequestHandler& requests() { return rig.core->getRequestHandler(); }
    coresim::ShowStore& store() { return requests().getStore(); }
    juce::File showsFolder() { return managerRig().defaultShowsFolder(); }

    /** Starts a download and waits for the Core's answer to come back. */
    PendingCall startDownload(const juce::String& id)
    {
        const auto launched = dialogs().count();
        const auto answered = requests().getAnswers().size();
        auto call = calls.start("downloadRemoteShow", "[" + quoted(id) + "]");
        EXPECT_TRUE(pumpUntil([&] { return requests().getAnswers().size() > answered; }));
        pumpUntil([&] { return call.done() || dialogs().count() > launched; });
        return call;
    }

    /** A show file with snapshots beside it, as the program saves one, plus files an upload
        leaves out. */
    juce::File writeShowWithSnapshots(const juce::String& name)
    {
        const auto file = managerRig().writeShow("local/" + name + "/" + name + ".orvikshow", name);
        const auto snapshots = file.getSiblingFile("snapshots");
        snapshots.getChildFile("input").createDirectory();
        snapshots.getChildFile("venue").createDirectory();
        snapshots.getChildFile("input/Intro.xml").replaceWithText("<snapshotFile name=\"Intro\"/>");
        snapshots.getChildFile("venue/Stage.xml").replaceWithText("<snapshotFile name=\"Stage\"/>");
        snapshots.getChildFile("input/notes.txt").replaceWithText("not a snapshot");
        snapshots.getChildFile("Loose.xml").replaceWithText("<snapshotFile/>");
        return file;
    }
};

} // namespace

TEST_F(ShowTransferBridge, AnUploadedShowReachesTheStoreAndComesBackDownAsAShowThatOpens)
{
    const auto file = writeShowWithSnapshots("Tour");
    auto upload = calls.start("uploadShow");
    ASSERT_EQ(dialogs().count(), 1u);
    EXPECT_EQ(dialogs().last().title, "Open Show to upload");
    EXPECT_EQ(dialogs().last().filePatterns, "*.orvikshow");
    EXPECT_EQ(dialogs().last().initialLocation, showsFolder());
    dialogs().choose(file);
    ASSERT_TRUE(pumpUntil([&] { return upload.done(); }));
    EXPECT_EQ(upload.outcome().text(), requests().getAnswers().back().json);
    EXPECT_EQ(upload.outcome().json()["status"].toString(), "success");

    const auto& stored = store().getShows().back();
    EXPECT_EQ(stored.name, "Tour");
    EXPECT_EQ(stored.snapshots.at("input"), juce::StringArray("Intro"));
    EXPECT_EQ(stored.snapshots.at("venue"), juce::StringArray("Stage"));

    // Down again, into a new folder named in the default shows folder.
    auto download = startDownload(stored.id);
    ASSERT_EQ(dialogs().count(), 2u);
    EXPECT_EQ(dialogs().last().title, "Save Show");
    dialogs().choose(showsFolder().getChildFile("From the Core"));
    ASSERT_TRUE(download.done());
    EXPECT_EQ(download.outcome(), CallOutcome::answered(Transfer::downloadedText));

    const auto folder = showsFolder().getChildFile("From the Core");
    EXPECT_EQ(filesBelow(folder), juce::StringArray({"Tour.orvikshow", "snapshots", "snapshots/input",
                                                     "snapshots/input/Intro.xml", "snapshots/venue",
                                                     "snapshots/venue/Stage.xml"}));
    EXPECT_EQ(folder.getChildFile("Tour.orvikshow").loadFileAsString(), file.loadFileAsString());
    EXPECT_FALSE(showState()["dirty"]); // downloading opens nothing

    calls.call("openLocalShow", "[" + quoted(folder.getChildFile("Tour.orvikshow").getFullPathName()) + "]");
    EXPECT_EQ(showState()["showType"].toString(), "offline");
    EXPECT_EQ(showState()["name"].toString(), "Tour");
}

TEST_F(ShowTransferBridge, TheCoresOwnAnswersPassUnchangedAndWriteNothing)
{
    auto unknown = startDownload("show-99");
    EXPECT_EQ(unknown.outcome().text(), requests().getAnswers().back().json);
    EXPECT_EQ(unknown.outcome().json()["message"].toString(), "Unknown show id: show-99");

    requests().setAnswerMode(coresim::RequestHandler::AnswerMode::none);
    auto late = calls.start("downloadRemoteShow", R"(["show-1"])");
    ASSERT_TRUE(pumpUntil([&] { return late.done(); }, std::chrono::milliseconds(12000)));
    EXPECT_EQ(late.outcome(), CallOutcome::answered(R"({"status" : "timeout"})"));

    EXPECT_EQ(dialogs().count(), 0u);
    EXPECT_FALSE(showsFolder().exists());
}

TEST_F(ShowTransferBridge, ACancelledSaveDialogWritesNothing)
{
    auto download = startDownload("show-1");
    ASSERT_EQ(dialogs().count(), 1u);
    dialogs().cancel();
    EXPECT_EQ(download.outcome(), CallOutcome::answered(Transfer::noDownloadLocationText));
    EXPECT_TRUE(filesBelow(showsFolder()).isEmpty());
}

TEST_F(ShowTransferBridge, ADownloadWhoseAnswerArrivedCompletesAfterTheShowHasClosed)
{
    auto download = startDownload("show-1");
    ASSERT_EQ(dialogs().count(), 1u);
    rig.closeShow();
    dialogs().choose(showsFolder().getChildFile("Later"));
    EXPECT_EQ(download.outcome(), CallOutcome::answered(Transfer::downloadedText));
    EXPECT_TRUE(showsFolder().getChildFile("Later/Demo Show.orvikshow").existsAsFile());
}

TEST_F(ShowTransferBridge, BrokenOrHostileArchivesAreRefusedBeforeAnythingIsAsked)
{
    const std::pair<const char*, juce::String> archives[]{
        {"no Base64", "not*base64!"},
        {"no archive", base64(juce::MemoryBlock("just bytes", 10))},
        {"no entries", ""},
        {"a parent folder", base64(makeArchive({{"Show.orvikshow", "<a/>"}, {"../outside.txt", "x"}}))},
        {"deeper up", base64(makeArchive({{"snapshots/../../outside.txt", "x"}}))},
        {"an absolute path", base64(makeArchive({{"/tmp/outside.txt", "x"}}))},
        {"a home folder", base64(makeArchive({{"~/outside.txt", "x"}}))},
        {"a drive", base64(makeArchive({{"C:/outside.txt", "x"}}))},
        {"a backslash", base64(makeArchive({{"..\\outside.txt", "x"}}))},
    };
    for (const auto& [what, text] : archives)
    {
        SCOPED_TRACE(what);
        requests().setAnswerText(downloadAnswer(text));
        auto download = startDownload("show-1");
        EXPECT_EQ(download.outcome(), CallOutcome::answered(Transfer::uncompressFailedText));
    }
    EXPECT_EQ(dialogs().count(), 0u);
    EXPECT_FALSE(showsFolder().exists());
    EXPECT_FALSE(managerRig().temp.getChildFile("outside.txt").exists());
    EXPECT_FALSE(managerRig().temp.getChildFile("home/Documents/outside.txt").exists());
}

TEST_F(ShowTransferBridge, ADownloadReplacesNothingAndLeavesNothingBehindWhenItFails)
{
    // A show already in the folder: the download is refused and the files stay as they were.
    auto first = startDownload("show-1");
    dialogs().choose(showsFolder().getChildFile("Demo"));
    ASSERT_EQ(first.outcome(), CallOutcome::answered(Transfer::downloadedText));
    const auto folder = showsFolder().getChildFile("Demo");
    const auto before = filesBelow(folder);
    ASSERT_TRUE(folder.getChildFile("Demo Show.orvikshow").replaceWithText("mine"));

    auto again = startDownload("show-1");
    dialogs().choose(folder.getChildFile("Demo Show.orvikshow"));
    EXPECT_EQ(again.outcome(), CallOutcome::answered(Transfer::uncompressFailedText));
    EXPECT_EQ(filesBelow(folder), before);
    EXPECT_EQ(folder.getChildFile("Demo Show.orvikshow").loadFileAsString(), "mine");

    // An entry that fails after another was written: the written one and its folders go again.
    const auto empty = managerRig().temp.getChildFile("empty");
    ASSERT_TRUE(empty.createDirectory());
    requests().setAnswerText(downloadAnswer(base64(archiveFailingAtItsSecondEntry())));
    auto broken = startDownload("show-1");
    ASSERT_EQ(dialogs().count(), 3u);
    dialogs().choose(empty.getChildFile("Broken.orvikshow"));
    EXPECT_EQ(broken.outcome(), CallOutcome::answered(Transfer::uncompressFailedText));
    EXPECT_TRUE(filesBelow(empty).isEmpty());
}

TEST_F(ShowTransferBridge, UnpacksIntoAFolderItMakes)
{
    const auto target = managerRig().temp.getChildFile("a/b");
    EXPECT_TRUE(unzipDownloadedShow(base64(makeArchive({{"S.orvikshow", "<a/>"}, {"snapshots/input/", ""}})),
                                    target));
    EXPECT_EQ(filesBelow(target), juce::StringArray({"S.orvikshow", "snapshots", "snapshots/input"}));
    EXPECT_FALSE(unzipDownloadedShow("", managerRig().temp.getChildFile("c")));
    EXPECT_FALSE(managerRig().temp.getChildFile("c").exists());
}

TEST_F(ShowTransferBridge, AnUploadNeedsARemoteShowFromStartToEnd)
{
    const auto file = writeShowWithSnapshots("Tour");
    const auto storedBefore = store().getShows().size();

    // Replaced by an offline show while the dialog is open.
    auto upload = calls.start("uploadShow");
    calls.call("createLocalShow");
    dialogs().choose(file);
    EXPECT_EQ(upload.outcome(), CallOutcome::answered(Transfer::closedBeforeUploadText));

    // No remote show at all.
    EXPECT_EQ(calls.call("uploadShow"), CallOutcome::answered(Transfer::noRemoteShowText));
    rig.closeShow();
    EXPECT_EQ(calls.call("uploadShow"), CallOutcome::answered(Transfer::noRemoteShowText));
    EXPECT_EQ(calls.call("downloadRemoteShow", R"(["show-1"])"), CallOutcome::noAnswer());

    // Replaced by another Core's show: the file was chosen for the first one.
    calls.call("openRemoteShowConnection", "[\"127.0.0.1\", " + juce::String(rig.core->getPort()) + "]");
    upload = calls.start("uploadShow");
    calls.call("openRemoteShowConnection", "[\"127.0.0.1\", " + juce::String(rig.core->getPort()) + "]");
    dialogs().choose(file);
    EXPECT_EQ(upload.outcome(), CallOutcome::answered(Transfer::closedBeforeUploadText));

    // A cancelled dialog never answers; a second dialog takes the first one's place.
    upload = calls.start("uploadShow");
    dialogs().cancel();
    EXPECT_FALSE(upload.done());
    upload = calls.start("uploadShow");
    auto download = calls.start("downloadRemoteShow", "[5]");
    EXPECT_EQ(download.outcome(), CallOutcome::noAnswer()); // not an id
    ASSERT_TRUE(rig.remote() != nullptr &&
                pumpUntil([&] { return static_cast<bool>(showState()["isRemoteShowLoaded"]); }));
    download = startDownload("show-1");
    const auto uploadDialog = dialogs().count() - 2;
    dialogs().choose(file, uploadDialog);
    pumpFor(std::chrono::milliseconds(100));
    EXPECT_FALSE(upload.done());
    EXPECT_EQ(store().getShows().size(), storedBefore);
    dialogs().cancel();
    EXPECT_EQ(download.outcome(), CallOutcome::answered(Transfer::noDownloadLocationText));
}

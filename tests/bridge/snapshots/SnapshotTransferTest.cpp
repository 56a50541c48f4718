// Snapshot files between a folder of the user's and the Core simulator: the checks an upload
// makes before it sends, the requests both send, and what a download writes or leaves alone.

#include "bridge/snapshots/SnapshotTransfer.h"
#include "bridge/support/BridgeRig.h"
#include "common/helpers/Helpers.h"
#include "corelink/requests/Request.h"
#include "coresim/RequestHandler.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>

using namespace selvane;
using namespace selvane::test;

namespace
{

using v2::CoreConnection::createErrorJson;

// Both are compared as exact text, so the spaces around the colon count. The Core answers set in
// these tests are written without them, which tells an answer made on this side from one passed
// on.
const juce::String success{R"({"status" : "success"})"};
const juce::String error{R"({"status" : "error"})"};

/** The one answer a transfer gave, once it has come. */
struct Answer
{
    // Held through a shared pointer so that a callback kept beyond the wait still writes to live
    // memory after this object has gone out of scope.
    std::shared_ptr<std::optional<juce::var>> value = std::make_shared<std::optional<juce::var>>();
    snapshotTransfer::Callback callback()
    {
        // Copies the pointer, not the object. A second call fails the test but still stores its
        // value, so the last answer is the one read.
        return [value = value](juce::var answer)
        {
            EXPECT_FALSE(value->has_value()) << "answered twice";
            *value = std::move(answer);
        };
    }
    bool came() const { return value->has_value(); }
    juce::String text() const
    {
        // A missing answer is recorded as a failure and read as an empty string, so the empty
        // optional is never dereferenced. The second check lets that case through to avoid
        // reporting it twice.
        EXPECT_TRUE(came());
        EXPECT_TRUE(!came() || (*value)->isString());
        return came() ? (*value)->toString() : juce::String();
    }
};

// A test starts with no show open. One that talks to the Core calls rig.openRemote() before
// core(), which dereferences rig.core without a check.
class SnapshotTransfer : public ::testing::Test
{
protected:
    juce::File write(const juce::String& type, const juce::String& name, const juce::String& text) const
    {
        const auto file = temp.getChildFile(type).getChildFile(name);
        file.getParentDirectory().createDirectory();
        // The fixed line end keeps the file's bytes from depending on the platform.
        file.replaceWithText(text, false, false, "\n");
        return file;
    }

    juce::String upload(const juce::String& type, const juce::String& name)
    {
        Answer answer;
        snapshotTransfer::upload(rig.manager().getCurrentShow(), temp.getFile(), type, name,
                                 answer.callback());
        // The result of the wait is ignored because text() fails the test when nothing has come.
        pumpUntil([&] { return answer.came(); });
        return answer.text();
    }

    // `wait` has to outlast the answer expected: the test with a silent Core passes 8000 ms, since
    // its answer is itself a timeout.
    juce::String download(const juce::String& type, const juce::String& name,
                          std::chrono::milliseconds wait = 5000ms)
    {
        Answer answer;
        snapshotTransfer::download(rig.manager().getCurrentShow(), temp.getFile(), type, name,
                                   answer.callback());
        pumpUntil([&] { return answer.came(); }, wait);
        return answer.text();
    }

    coresim::RequestHandler& core() { return rig.core->getRequestHandler(); }
    // Counts zero while the rig has no Core, so it can be called before a remote show is opened.
    std::size_t requestsSent() { return rig.core ? core().getRequests().size() : 0u; }

    // Declared before the rig so that it is destroyed after it: the folder outlives whatever the
    // rig still runs.
    TempFolder temp;
    BridgeRig rig;
};

// The name attribute holds the snapshot's type, not its own name: an upload compares it with the
// type it was asked for, here "input".
const juce::String inputSnapshot =
    R"(<?xml version="1.0" encoding="UTF-8"?><snapshotFile type="selvane-snapshot" version="1" name="input"><data>AAAA</data></snapshotFile>)";

} // namespace

TEST_F(SnapshotTransfer, AnUploadChecksTheFileBeforeItSendsAnything)
{
    write("input", "Bad.xml", "no xml here");
    write("input", "Other.xml", "<show/>");
    write("input", "Venue.xml", R"(<snapshotFile name="venue"/>)");
    write("input", "Good.xml", inputSnapshot);

    struct Case
    {
        const char* type;
        const char* name;
        juce::String expected;
    };
    // No show is open in any of these cases, so each file or name error also shows that its check
    // comes before the one for a show. "../input/Good.xml" leads back to a valid file that exists,
    // so only the check of the name itself can refuse it.
    const Case cases[]{
        {"input", "Missing.xml", createErrorJson("Snapshot file does not exist.")},
        {"input", "Bad.xml", createErrorJson("Failed to parse XML from the selected file.")},
        {"input", "Other.xml", createErrorJson("Root element is not <snapshotFile>.")},
        {"input", "Venue.xml",
         createErrorJson("Snapshot type does not match selected file. Expected: 'input', got: 'venue'.")},
        {"input", "../input/Good.xml",
         createErrorJson("The snapshot type or name is not a valid file name.")},
        {"..", "Good.xml", createErrorJson("The snapshot type or name is not a valid file name.")},
        {"input", "Good.xml", createErrorJson("No show on a Core is open.")}, // no show at all
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.type) + "/" + c.name);
        EXPECT_EQ(upload(c.type, c.name), c.expected);
    }

    // An offline show gets the same answer as no show, even for a file that passes every other
    // check.
    rig.openOffline();
    EXPECT_EQ(upload("input", "Good.xml"), createErrorJson("No show on a Core is open."));
}

TEST_F(SnapshotTransfer, AnUploadSendsTheFileCompressedAndPassesTheCoresAnswerOn)
{
    ASSERT_TRUE(rig.openRemote());
    // The name has no extension here and goes into the request exactly as given; nothing is
    // appended to find the file.
    write("input", "Verse", inputSnapshot);
    core().setAnswerText(R"({"status":"success","message":"stored"})");

    EXPECT_EQ(upload("input", "Verse"), R"({"status":"success","message":"stored"})");
    const auto& request = core().getRequests().back();
    EXPECT_EQ(request.name(), "manageSnapshots");
    // The compressed data is read out of the payload and put back into the expected text. That
    // pins the keys, their order and the spacing without fixing the compressed bytes, whose
    // content is checked by unpacking them below.
    const auto payload = juce::JSON::parse(request.payload());
    EXPECT_EQ(request.payload(), R"({"action":"store","type":"input","name":"Verse","data":")" +
                                     payload["data"].toString() + "\"}");
    // The document as JUCE writes it: a header, CR LF line ends.
    EXPECT_EQ(Helpers::decompressFromBase64(payload["data"].toString()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n"
              "<snapshotFile type=\"selvane-snapshot\" version=\"1\" name=\"input\">\r\n"
              "  <data>AAAA</data>\r\n</snapshotFile>\r\n");
}

TEST_F(SnapshotTransfer, ADownloadWritesTheDecodedTextOverTheFileOrLeavesItAlone)
{
    ASSERT_TRUE(rig.openRemote());
    // The old text is longer than the new one, so a write that failed to cut the file short would
    // leave a visible tail.
    const auto file =
        write("venue", "Hall", "an older and much longer text that the download replaces whole");
    const auto answerWith = [&](const juce::String& text) { core().setAnswerText(text); };
    const auto successWith = [](const juce::String& data)
    { return R"({"status":"success","message":")" + data + "\"}"; };

    answerWith(successWith(Helpers::compressToBase64("<snapshotFile>\r\n  <data/>\r\n</snapshotFile>")));
    EXPECT_EQ(download("venue", "Hall"), success);
    EXPECT_EQ(core().getRequests().back().payload(), R"({"action":"get","type":"venue","name":"Hall"})");
    // The text was sent with CR LF line ends and is expected on disk with LF alone.
    EXPECT_EQ(file.loadFileAsString(), "<snapshotFile>\n  <data/>\n</snapshotFile>");
    const auto written = file.loadFileAsString();

    struct Case
    {
        const char* what;
        juce::String answer;
        juce::String expected;
    };
    // Only a well-formed error from the Core keeps its own text. Whatever else cannot be used,
    // including a success without data, becomes the plain error, and the file must still equal
    // `written` after each case.
    const Case cases[]{
        {"the Core's error", R"({"status":"error","message":"Snapshot not found"})",
         R"({"status":"error","message":"Snapshot not found"})"},
        {"no JSON", "not json", error},
        {"another status", R"({"status":"maybe"})", error},
        {"no status", R"({"message":"x"})", error},
        {"data that is no Base64", successWith("!!!"), error},
        {"no data", R"({"status":"success"})", error},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        answerWith(c.answer);
        EXPECT_EQ(download("venue", "Hall"), c.expected);
        EXPECT_EQ(file.loadFileAsString(), written);
    }

    // No folder is made for a section the user has none of.
    answerWith(successWith(Helpers::compressToBase64("<snapshotFile/>")));
    // The answer set is a valid one, so the missing "output" folder is what makes this fail.
    EXPECT_EQ(download("output", "Main"), error);
    EXPECT_FALSE(temp.getChildFile("output").exists());

    // Names that are no plain file names are not sent.
    const auto sent = requestsSent();
    // "../Hall" would lead out of the section's folder, and "~" is refused as a type in the same
    // way. The unchanged request count shows that both were stopped on this side.
    EXPECT_EQ(download("venue", "../Hall"),
              createErrorJson("The snapshot type or name is not a valid file name."));
    EXPECT_EQ(download("~", "Hall"), createErrorJson("The snapshot type or name is not a valid file name."));
    EXPECT_EQ(requestsSent(), sent);

    // A Core that stays silent.
    core().setAnswerText(std::nullopt);
    core().setAnswerMode(coresim::RequestHandler::AnswerMode::none);
    // The Core sends nothing, so this text is made on this side once the request gives up, within
    // the 8000 ms allowed.
    EXPECT_EQ(download("venue", "Hall", 8000ms), R"({"status" : "timeout"})");
    EXPECT_EQ(file.loadFileAsString(), written);
}

TEST_F(SnapshotTransfer, ADownloadNeedsAShowOnACore)
{
    // The "venue" folder does not exist here either, yet the answer is about the show and not the
    // plain error a missing folder gives: the show is checked first.
    EXPECT_EQ(download("venue", "Hall"), createErrorJson("No show on a Core is open."));
    rig.openOffline();
    EXPECT_EQ(download("venue", "Hall"), createErrorJson("No show on a Core is open."));
}

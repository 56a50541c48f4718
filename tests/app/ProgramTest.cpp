// The program end to end on an X display: its window and page, its log and settings, a show
// file on the command line, a second start, and the question when it closes with changes.

#include "app/support/ProgramRun.h"
#include "coresim/CoreSimulator.h"
#include "show/support/ManagerTestSupport.h"
#include "support/Pump.h"
#include "support/TempFolder.h"
#include "webhost/support/HttpTestClient.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace selvane;
using namespace selvane::test;
using namespace std::chrono_literals;

namespace
{

constexpr auto title = "Orvik::Lumeno";

/** The instance name a run was started with. */
std::string instanceOf(const ProgramRun& run)
{
    return run.getInstance();
}

std::string uniqueInstance(const char* what)
{
    static int count = 0;
    return "test-" + std::to_string(getpid()) + "-" + what + "-" + std::to_string(++count);
}

/** Waits without the message loop: the program is another process. */
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // The message loop runs meanwhile: a Core simulator in this process answers on it.
        pumpFor(50ms);
    }
    return true;
}

/** The main window once it has its size and place (JUCE maps it small first, then sizes it). */
std::optional<XWindowInfo> waitForMainWindow()
{
    std::optional<XWindowInfo> window;
    waitFor(
        [&]
        {
            window = findXWindow(title);
            return window.has_value() && window->width >= 1200 && window->x > 0;
        },
        60s);
    return window;
}

juce::String logText(const ProgramRun& run)
{
    const auto logs = run.getLogFiles();
    return logs.size() == 1 ? logs[0].loadFileAsString() : juce::String();
}

juce::StringArray recentShows(const ProgramRun& run)
{
    juce::PropertiesFile settings(run.getSettingsFolder().getChildFile("Selvane Orvik Lumeno.settings"),
                                  juce::PropertiesFile::Options());
    return juce::StringArray::fromLines(settings.getValue("recentlyOpenedShows"));
}

class Program : public ::testing::Test
{
protected:
    TempFolder temp;

    juce::File writeShow(const juce::String& name)
    {
        const auto file = temp.getChildFile("shows/" + name + ".orvikshow");
        file.getParentDirectory().createDirectory();
        TestShow show;
        show.getShowReader().setName(name, nullptr);
        show.saveAs(file);
        return file;
    }
};

/** The page's road into a running program, as a browser takes it: the boot address, the event
    stream and a client for native calls and documents. */
struct PageSession
{
    std::unique_ptr<EventStreamReader> events;
    std::unique_ptr<HttpTestClient> client;

    auto call(std::int64_t callId, const std::string& name, const std::string& arguments)
    {
        return client->call(events->getStreamId(), callId, name, arguments);
    }
};

std::optional<PageSession> openPage(ProgramRun& run)
{
    if (!waitFor([&] { return !run.readBootAddress().empty(); }, 30s))
    {
        ADD_FAILURE() << "no boot address";
        return std::nullopt;
    }
    const auto address = run.readBootAddress();
    const auto port = juce::URL(address).getPort();
    const auto cookie = cookieFromBoot(port, address);
    if (cookie.empty())
    {
        ADD_FAILURE() << "the boot address gave no cookie";
        return std::nullopt;
    }
    PageSession page{std::make_unique<EventStreamReader>(port, cookie),
                     std::make_unique<HttpTestClient>(port, cookie)};
    if (!waitFor([&] { return !page.events->getStreamId().empty(); }, 10s))
    {
        ADD_FAILURE() << "no event stream";
        return std::nullopt;
    }
    return page;
}

TEST_F(Program, ShowsItsWindowWithThePageAndWritesLogAndSettings)
{
    ProgramRun run(temp.getChildFile("home"), uniqueInstance("window"), {});

    const auto window = waitForMainWindow();
    ASSERT_TRUE(window.has_value()) << "no window appeared";
    EXPECT_EQ(window->width, 1500) << std::hex << window->id;
    EXPECT_EQ(window->height, 1080);
    EXPECT_EQ(window->x, (1920 - 1500) / 2) << "centred on the screen";
    EXPECT_EQ(window->y, (1200 - 1080) / 2);

    // The web view shows the page from the bridge server on the window's own background.
    const auto centreX = window->x + window->width / 2;
    const auto centreY = window->y + window->height * 3 / 4; // below the panels: the page background
    EXPECT_TRUE(waitFor([&] { return screenPixel(centreX, centreY) == 0x1B1B1Du; }, 90s))
        << "the page never showed; pixel " << std::hex << screenPixel(centreX, centreY).value_or(0);
    const auto shot =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("selvane-lumeno-window.png");
    EXPECT_TRUE(saveScreenshot(*window, shot));

    EXPECT_TRUE(juce::String(run.readBootAddress()).startsWith("http://127.0.0.1:"));
    EXPECT_EQ(run.getBootAddressFile().getFullPathName().isNotEmpty(), true);
    struct stat info
    {
    };
    ASSERT_EQ(stat(run.getBootAddressFile().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "only its user may read the boot address";

    // Unchanged: closing quits at once.
    requestClose(window->id);
    ASSERT_EQ(run.waitForExit(30s), std::optional<int>(0));

    const auto logs = run.getLogFiles();
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].getFileName().startsWith("Selvane Orvik Lumeno_"));
    const auto lines = juce::StringArray::fromLines(logs[0].loadFileAsString());
    ASSERT_GT(lines.size(), 25);
    EXPECT_TRUE(lines[0].contains("Logger started with output file")) << lines[0];
    EXPECT_TRUE(lines[2].startsWith(" - System Information ---")) << lines[2];
    int systemEnd = -1;
    int versionLine = -1;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (systemEnd < 0 && lines[i].startsWith(" ----------"))
            systemEnd = i;
        if (versionLine < 0 && lines[i].contains("Lumeno started with version v1.1.2 (3066)"))
            versionLine = i;
    }
    EXPECT_GT(versionLine, systemEnd) << "the version line follows the system information";
    EXPECT_GT(systemEnd, 2);
}

TEST_F(Program, ShowFromTheCommandLineAndFromASecondStart)
{
    const auto first = writeShow("First");
    const auto second = writeShow("Second show");
    ProgramRun run(temp.getChildFile("home"), uniqueInstance("files"),
                   {first.getFullPathName().toStdString()});

    const auto window = waitForMainWindow();
    ASSERT_TRUE(window.has_value()) << "no window appeared";
    // A second start, from another folder with a relative path: it hands the file over and
    // ends without a window, a log or a settings write.
    {
        ProgramRun secondStart(temp.getChildFile("home"), instanceOf(run), {"Second show.orvikshow"},
                               second.getParentDirectory());
        EXPECT_EQ(secondStart.waitForExit(30s), std::optional<int>(0));
    }
    const auto settingsFile = run.getSettingsFolder().getChildFile("Selvane Orvik Lumeno.settings");
    EXPECT_TRUE(waitFor([&] { return settingsFile.loadFileAsString().contains(second.getFileName()); }, 30s))
        << "the first start opened the handed-over file (the recent list is saved 3 s after a change)";
    EXPECT_EQ(run.getLogFiles().size(), 1) << "the second start wrote no log";

    requestClose(window->id);
    ASSERT_EQ(run.waitForExit(30s), std::optional<int>(0));
    const auto log = logText(run);
    const auto opened = log.indexOf("Opened the show file " + first.getFullPathName());
    EXPECT_GE(opened, 0);
    EXPECT_GT(log.indexOf("The main window is shown"), opened)
        << "the show is open before the window appears";
    EXPECT_GT(log.indexOf("Opened the show file " + second.getFullPathName()), opened);
    const auto recent = recentShows(run);
    ASSERT_GE(recent.size(), 2);
    EXPECT_EQ(recent[0], second.getFullPathName());
    EXPECT_EQ(recent[1], first.getFullPathName());
}

TEST_F(Program, ClosingWithChangesAsksAndCancelKeepsItRunning)
{
    const auto show = writeShow("Changed");
    ProgramRun run(temp.getChildFile("home"), uniqueInstance("close"),
                   {show.getFullPathName().toStdString()});
    const auto window = waitForMainWindow();
    ASSERT_TRUE(window.has_value()) << "no window appeared";

    // A change through the page's own road: a native call over the bridge server.
    auto page = openPage(run);
    ASSERT_TRUE(page.has_value());
    auto& client = *page->client;
    const auto reply = page->call(1, "setInputEqOutputGain", "[0, -6.5]");
    EXPECT_EQ(reply.result_int(), 202u) << reply.body(); // accepted: the result goes on the event stream
    std::string shown;
    EXPECT_TRUE(waitFor(
        [&] { return (shown = client.get("/show.json").body()).find("\"dirty\":true") != std::string::npos; },
        10s))
        << "the change did not make the show unsaved: " << shown;

    requestClose(window->id);
    std::optional<XWindowInfo> question;
    ASSERT_TRUE(waitFor([&] { return (question = findXWindow("Save changes?")).has_value(); }, 20s))
        << "no save question; running: " << run.isRunning() << "; windows: " << listXWindows();
    // The question's close button: Cancel. A box still being set up may miss the first request.
    EXPECT_TRUE(waitFor(
        [&]
        {
            question = findXWindow("Save changes?");
            if (question.has_value())
                requestClose(question->id);
            return !question.has_value();
        },
        30s));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(run.isRunning()) << "Cancel keeps the program running";
    EXPECT_TRUE(findXWindow(title).has_value());
}

TEST_F(Program, WithACoreConnectedClosingQuitsWithoutAQuestion)
{
    coresim::CoreSimulator::Settings settings;
    settings.synchroniseTrees = true;
    coresim::CoreSimulator core(settings);
    ASSERT_TRUE(core.start());

    ProgramRun run(temp.getChildFile("home"), uniqueInstance("core"), {});
    const auto window = waitForMainWindow();
    ASSERT_TRUE(window.has_value()) << "no window appeared";
    auto page = openPage(run);
    ASSERT_TRUE(page.has_value());
    auto& client = *page->client;
    const auto arguments = "[\"127.0.0.1\", " + std::to_string(core.getPort()) + "]";
    EXPECT_EQ(page->call(1, "openRemoteShowConnection", arguments).result_int(), 202u);
    std::string shown;
    ASSERT_TRUE(waitFor(
        [&] {
            return (shown = client.get("/show.json").body()).find("\"showType\":\"live\"") !=
                   std::string::npos;
        },
        30s))
        << "the program did not mirror the Core: " << shown;

    requestClose(window->id);
    std::optional<int> exitCode;
    EXPECT_TRUE(waitFor([&] { return (exitCode = run.waitForExit(0ms)).has_value(); }, 30s))
        << "still running; windows: " << listXWindows();
    EXPECT_EQ(exitCode, std::optional<int>(0));
}

} // namespace

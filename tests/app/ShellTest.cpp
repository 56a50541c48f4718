// The application shell's pieces that need no running application: the version texts, the
// settings file and the log file of a run, the window manager's rules and the launcher.

#include "app/application/AppsApplication.h"
#include "app/instance/SingleInstance.h"
#include "app/launcher/Launcher.h"
#include "app/settings/SettingsFile.h"
#include "app/settings/VersionInfo.h"
#include "app/window/WindowManager.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace selvane;
using namespace selvane::test;

namespace
{

// The version number holds one byte for each part: 0x010102 is read as 01, 01, 02 and gives
// "1.1.2", with the build number in brackets. The third field is text put in front; with nullptr
// there is none, which is why the second expected text lacks the "v".
TEST(VersionTexts, VersionRecordAndBuildDate)
{
    EXPECT_EQ(getVersionInfo().toString(), "v1.1.2 (3066)");
    EXPECT_EQ((VersionInfo{0x010102, 3066, nullptr}.toString()), "1.1.2 (3066)");

    // The compiler pads the day with a space; the page gets it without.
    EXPECT_EQ(formatBuildDate("Mar  7 2026"), "7 Mar 2026");
    EXPECT_EQ(formatBuildDate("Dec 31 2025"), "31 Dec 2025");
    // An unknown month name gives an empty text, not a half-converted date.
    EXPECT_EQ(formatBuildDate("Foo 31 2025"), "");
    EXPECT_EQ(getBuildDate(), formatBuildDate(__DATE__));
    EXPECT_FALSE(getBuildDate().startsWithChar(' '));
    EXPECT_FALSE(getBuildDate().startsWithChar('0'));
}

TEST(Settings, FileNameAndOptions)
{
    const auto options = makeSettingsOptions();
    EXPECT_EQ(options.applicationName, "Selvane Orvik Lumeno");
    EXPECT_EQ(options.filenameSuffix, "settings");
    // A changed setting reaches the disk up to three seconds later, so whatever reads the file
    // from outside has to wait that long.
    EXPECT_EQ(options.millisecondsBeforeSaving, 3000);
    EXPECT_EQ(options.storageFormat, juce::PropertiesFile::storeAsXML);
    // Together with the folder name this keeps the file in the user's own home, as the last check
    // of this test expects.
    EXPECT_FALSE(options.commonToAllUsers);
    EXPECT_FALSE(options.ignoreCaseOfKeyNames);
    EXPECT_EQ(options.getDefaultFile().getFileName(), "Selvane Orvik Lumeno.settings");
    EXPECT_EQ(options.getDefaultFile().getParentDirectory(),
              juce::File("~").getChildFile(".Selvane Orvik Lumeno"));
}

TEST(LogFile, NameFollowsTheLocalTime)
{
    const juce::Time time(2025, 2, 7, 14, 5, 9, 0, true); // months count from 0
    // Month 2 is March and is written as 03. Each part is padded to its full width, so 14:05:09
    // becomes 14-05-09 and names sorted as text are also in order of time.
    EXPECT_EQ(makeLogFileName("Selvane Orvik Lumeno", time), "Selvane Orvik Lumeno_2025-03-07_14-05-09.log");
}

TEST(LogFile, TwoRunsInOneSecondKeepTheirOwnFiles)
{
    TempFolder temp;
    // Neither "settings" nor "deeper" exists yet, so the first claim has to create both levels.
    const auto folder = temp.getChildFile("settings/deeper");
    const auto first = claimLogFile(folder);
    ASSERT_TRUE(first.existsAsFile()) << "the folder is made and the name claimed";
    ASSERT_TRUE(first.replaceWithText("first run\n"));
    // These calls normally fall within the same second, when the time alone would give the same
    // name again. The second file is left empty before the third claim, so an existing file counts
    // as taken even with nothing in it.
    const auto second = claimLogFile(folder);
    const auto third = claimLogFile(folder);

    EXPECT_NE(first, second);
    EXPECT_NE(second, third);
    EXPECT_TRUE(first.getFileName().startsWith("Selvane Orvik Lumeno_"));
    EXPECT_TRUE(second.getFileName().endsWith(".log"));
    EXPECT_EQ(first.loadFileAsString().trim(), juce::String("first run"))
        << "a later run left the first log alone";
}

/** A window that counts how often it came to the front. */
class NamedWindow : public juce::Component
{
public:
    NamedWindow(const juce::String& name, int* deleted = nullptr)
        : juce::Component(name)
        , deletions(deleted)
    {
    }
    ~NamedWindow() override
    {
        // Only deletions are counted, which lets a test see when the manager lets go of a window
        // it owned.
        if (deletions != nullptr)
            ++*deletions;
    }

private:
    // Borrowed, and null when nobody counts. Several windows may share one counter, which must
    // outlive them all.
    int* deletions;
};

TEST(WindowManagerRules, OneWindowPerExactName)
{
    // Both counters are declared before the manager, so they still exist when its destructor runs
    // and windows it still holds are deleted.
    int deleted = 0;
    int made = 0;
    WindowManager manager(
        [&](const juce::String& name)
        {
            ++made;
            return std::make_unique<NamedWindow>(name, &deleted);
        });
    // Constructing the manager builds no window; the factory first runs in showMainWindow().
    EXPECT_EQ(manager.getMainWindow(), nullptr);

    manager.showMainWindow();
    auto* main = manager.getMainWindow();
    ASSERT_NE(main, nullptr);
    // The name comes from the manager, as the factory only passes on what it is given.
    EXPECT_EQ(main->getName(), "Orvik::Lumeno");

    // A second request builds nothing (so no second web UI): the open window stays.
    manager.showMainWindow();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(manager.getMainWindow(), main);
    EXPECT_EQ(manager.getNumWindows(), 1);

    // Ownership passes to addWindow() even when it refuses, so the caller must not expect to get
    // the window back.
    EXPECT_FALSE(manager.addWindow(std::make_unique<NamedWindow>("Orvik::Lumeno", &deleted)));
    EXPECT_EQ(deleted, 1) << "the refused window is deleted";
    EXPECT_TRUE(manager.addWindow(std::make_unique<NamedWindow>("orvik::lumeno", &deleted)))
        << "names differing in case are two windows";
    EXPECT_TRUE(manager.addToSecondList(std::make_unique<NamedWindow>("Orvik::Lumeno", &deleted)))
        << "each list is searched on its own";
    EXPECT_EQ(manager.findWindow("orvik::lumeno")->getName(), "orvik::lumeno");

    manager.removeWindow(nullptr);
    // Null is ignored. The two counted are the main window and the lower-case one; the window in
    // the second list is not included.
    EXPECT_EQ(manager.getNumWindows(), 2);

    manager.closeAll();
    EXPECT_EQ(manager.getMainWindow(), nullptr);
    // One refused window and the two from the first list make three.
    EXPECT_EQ(deleted, 3);
    manager.closeAll();
    EXPECT_EQ(deleted, 3) << "the second list is untouched by closeAll";
}

// Stands in for starting a process: the launcher's start function only records its arguments and
// reports success. The lambda keeps a pointer to this rig, so a rig must not be copied or moved.
// The temporary folder plays the program's own folder and is declared before the launcher, whose
// construction uses it.
struct LauncherRig
{
    TempFolder temp;
    std::vector<juce::StringArray> started;
    Launcher launcher{[this](const juce::StringArray& arguments)
                      {
                          started.push_back(arguments);
                          return true;
                      },
                      temp.getFile()};
};

TEST(LauncherRefusals, OnlyWebAddressesAreOpened)
{
    LauncherRig rig;
    // The refused texts cover shell syntax, other schemes, an option-like word, a missing host, a
    // space or line break inside the address, and an empty text.
    for (const auto* refused :
         {"$(touch /tmp/x)", "file:///etc/passwd", "javascript:alert(1)", "-h", "http://", "https:///x",
          "http://host name", "http://a\nb", "ftp://x.org", ""})
        EXPECT_FALSE(rig.launcher.openWebpage(refused)) << refused;
    EXPECT_TRUE(rig.started.empty()) << "no process was started for a refused address";

    EXPECT_TRUE(rig.launcher.openWebpage("https://example.org/help?x=1"));
    // The scheme is matched without regard to case, and a port is allowed.
    EXPECT_TRUE(rig.launcher.openWebpage("HTTP://example.org:8080"));
    ASSERT_EQ(rig.started.size(), 2u);
    EXPECT_EQ(rig.started[0], (juce::StringArray{"xdg-open", "https://example.org/help?x=1"}))
        << "the address is one argument of the opener, with no shell between";
}

TEST(LauncherRefusals, OnlyPlainNamesOfFilesBesideTheProgram)
{
    LauncherRig rig;
    ASSERT_TRUE(rig.temp.getChildFile("ATTRIBUTIONS.html").replaceWithText("<p>thanks</p>"));
    ASSERT_TRUE(rig.temp.getChildFile("x.html").replaceWithText("outside"));
    // A folder with a fitting name: "folder" passes as a plain name and has to be refused because
    // folder.html is not a file.
    ASSERT_TRUE(rig.temp.getChildFile("folder.html").createDirectory());

    // Most of these fail on the form of the name. "folder" and "MISSING" are well formed and fail
    // only when the file is looked up.
    for (const auto* refused :
         {"../x", "/etc/passwd", "~root", "sub/x", ".hidden", "-x", "", "..", "folder", "MISSING"})
        EXPECT_FALSE(rig.launcher.openLicenseFile(refused)) << refused;
    EXPECT_TRUE(rig.started.empty());

    // Callers give the name without its ending; the launcher adds ".html" and passes the full
    // path.
    EXPECT_TRUE(rig.launcher.openLicenseFile("ATTRIBUTIONS"));
    ASSERT_EQ(rig.started.size(), 1u);
    EXPECT_EQ(rig.started[0],
              (juce::StringArray{"xdg-open", rig.temp.getChildFile("ATTRIBUTIONS.html").getFullPathName()}));
}

} // namespace

namespace
{

TEST(SingleInstanceCheck, TheFirstHoldsTheNameAndLaterStartsHandOver)
{
    // The process id keeps test runs going on at the same time from claiming each other's name.
    const auto name = "test-" + std::to_string(::getpid()) + "-instance";
    auto first = SingleInstance::claim(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SingleInstance::claim(name), nullptr) << "a second claim of the same name fails";
    auto other = SingleInstance::claim(name + "-other");
    EXPECT_NE(other, nullptr) << "another name is another instance";

    // The callback may run on another thread than the test, so both it and the waiting loop take
    // this lock before touching the list.
    std::mutex mutex;
    std::vector<std::string> received;
    first->startListening(
        [&](std::string text)
        {
            std::lock_guard lock(mutex);
            received.push_back(std::move(text));
        });
    EXPECT_TRUE(SingleInstance::handOver(name, "\"/shows/a b.orvikshow\""));
    // An empty text is delivered as a message of its own, not dropped, so a start without a file
    // still reaches the first instance.
    EXPECT_TRUE(SingleInstance::handOver(name, ""));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;)
    {
        {
            // The inner block releases the lock before the sleep; held through it, the lock would
            // keep the callback waiting. After ten seconds the loop gives up and the size check
            // below reports what is lacking.
            std::lock_guard lock(mutex);
            if (received.size() == 2 || std::chrono::steady_clock::now() > end)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The reads below take no lock, so they depend on no callback running once listening has
    // stopped.
    first->stopListening();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], "\"/shows/a b.orvikshow\"");
    EXPECT_EQ(received[1], "");

    const auto folder = SingleInstance::runtimeFolder();
    ASSERT_FALSE(folder.empty());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0700 gives the owner full
    // access and others none.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << "only its user may reach the socket";

    first.reset();
    EXPECT_NE(SingleInstance::claim(name), nullptr) << "the name is free again once the first ended";
}

TEST(SingleInstanceCheck, NameFromTheEnvironment)
{
    const auto* previous = std::getenv(SingleInstance::nameVariable);
    // Copied before the loop, because setenv may invalidate the pointer that getenv returned.
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string kept = previous != nullptr ? previous : "";
    // A name with dots and slashes, an empty one and one of 41 letters all fall back to "default".
    for (const auto& [value, expected] :
         std::vector<std::pair<std::string, std::string>>{{"tests_1-a", "tests_1-a"},
                                                          {"../../etc", "default"},
                                                          {"", "default"},
                                                          {std::string(41, 'a'), "default"}})
    {
        ::setenv(SingleInstance::nameVariable, value.c_str(), 1);
        EXPECT_EQ(SingleInstance::instanceName(), expected) << value;
    }
    // A variable that was not set is removed again, since an empty value is not the same as none.
    if (previous != nullptr)
        ::setenv(SingleInstance::nameVariable, kept.c_str(), 1);
    else
        ::unsetenv(SingleInstance::nameVariable);
}

TEST(CommandLine, ShowFileArgument)
{
    TempFolder temp;
    const auto file = temp.getChildFile("with space.orvikshow");
    ASSERT_TRUE(file.replaceWithText("x"));
    EXPECT_EQ(AppsApplication::showFileFromArgument(file.getFullPathName()), file);
    // Either kind of quote around the path is taken off, while the space inside it stays.
    EXPECT_EQ(AppsApplication::showFileFromArgument(file.getFullPathName().quoted('"')), file);
    EXPECT_EQ(AppsApplication::showFileFromArgument(file.getFullPathName().quoted('\'')), file);
    EXPECT_FALSE(AppsApplication::showFileFromArgument(temp.getFile().getFullPathName()).has_value())
        << "a folder";
    EXPECT_FALSE(
        AppsApplication::showFileFromArgument(temp.getChildFile("missing").getFullPathName()).has_value());
    EXPECT_FALSE(AppsApplication::showFileFromArgument("").has_value());

    // The current folder belongs to the whole process, so it is put back at the end for later
    // tests and before the temporary folder goes.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(temp.getFile().setAsCurrentWorkingDirectory());
    EXPECT_EQ(AppsApplication::showFileFromArgument("with space.orvikshow"), file)
        << "relative to the current folder";
    EXPECT_FALSE(AppsApplication::showFileFromArgument("~").has_value());
    previous.setAsCurrentWorkingDirectory();
}

} // namespace

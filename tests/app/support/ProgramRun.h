#pragma once

// The program itself, started as a child process on the tests' X display with a home folder,
// an instance name and a boot-address file of its own; and a look at its windows through Xlib.

#include <juce_core/juce_core.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace selvane::test
{

class ProgramRun
{
public:
    /** Starts the program with these arguments, HOME = `home`, in the folder `workingFolder`. */
    ProgramRun(const juce::File& home, const std::string& instance, const std::vector<std::string>& arguments,
               const juce::File& workingFolder = {});
    /** Ends a program still running (SIGINT: JUCE quits without a question, then SIGKILL). */
    ~ProgramRun();

    /** The exit code once it ended within the time, else nothing. */
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool isRunning();
    void interrupt();

    /** The boot address the program wrote, once it did. */
    std::string readBootAddress() const;
    juce::File getBootAddressFile() const { return bootFile; }
    const std::string& getInstance() const { return instance; }

    /** The settings folder and the log files in it. */
    juce::File getSettingsFolder() const { return home.getChildFile(".Selvane Orvik Lumeno"); }
    juce::Array<juce::File> getLogFiles() const;

private:
    juce::File home;
    std::string instance;
    juce::File bootFile;
    pid_t pid = -1;
    std::optional<int> exitCode;
};

/** A window on the X display as the window system sees it. */
struct XWindowInfo
{
    unsigned long id = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/** The first viewable top-level window with this title, or nothing. */
std::optional<XWindowInfo> findXWindow(const std::string& title);
/** Makes the atoms JUCE needs to take close requests (a window manager would have made them). */
void prepareDisplay();
/** Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW). */
void requestClose(unsigned long window);
/** The colour (0xRRGGBB) at a point of the screen. */
std::optional<unsigned int> screenPixel(int x, int y);
/** Writes the part of the screen to a PNG file. */
bool saveScreenshot(const XWindowInfo& area, const juce::File& file);

// The same, done in this process (the helper program selvane-xlook uses them; the tests ask the
// helper, which looks at the display through a connection of its own).
std::optional<XWindowInfo> findXWindowHere(const std::string& title);
void requestCloseHere(unsigned long window);
bool prepareDisplayHere();
std::string listXWindowsHere();
/** The titles of the viewable windows, for messages. */
std::string listXWindows();
std::optional<unsigned int> screenPixelHere(int x, int y);
bool saveScreenshotHere(const XWindowInfo& area, const juce::File& file);

} // namespace selvane::test

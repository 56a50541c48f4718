#include "app/support/ProgramRun.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace selvane::test
{

ProgramRun::ProgramRun(const juce::File& homeFolder, const std::string& instanceName,
                       const std::vector<std::string>& arguments, const juce::File& workingFolder)
    : home(homeFolder)
    , instance(instanceName)
    , bootFile(homeFolder.getChildFile("boot-address"))
{
    home.createDirectory();
    std::map<std::string, std::string> variables;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables["HOME"] = home.getFullPathName().toStdString();
    variables["SELVANE_INSTANCE"] = instance;
    // A second start must not take the boot-address file over.
    if (bootFile.existsAsFile())
        variables.erase("SELVANE_BOOT_ADDRESS_FILE");
    variables["SELVANE_BOOT_ADDRESS_FILE"] = bootFile.getFullPathName().toStdString();
    variables["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1";
    variables.erase("SELVANE_PAGE_DEV_SERVER");

    std::vector<std::string> environment;
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    std::vector<std::string> texts{SELVANE_LUMENO_PROGRAM};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const auto folder =
        (workingFolder == juce::File() ? home : workingFolder).getFullPathName().toStdString();
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramRun::~ProgramRun()
{
    if (!isRunning())
        return;
    interrupt();
    if (!waitForExit(std::chrono::seconds(10)))
    {
        kill(pid, SIGKILL);
        waitForExit(std::chrono::seconds(5));
    }
}

std::optional<int> ProgramRun::waitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!exitCode && pid > 0)
    {
        int status = 0;
        const auto done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() > end)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exitCode;
}

bool ProgramRun::isRunning()
{
    return pid > 0 && !waitForExit(std::chrono::milliseconds(0));
}

void ProgramRun::interrupt()
{
    if (pid > 0 && !exitCode)
        kill(pid, SIGINT);
}

std::string ProgramRun::readBootAddress() const
{
    return bootFile.loadFileAsString().trim().toStdString();
}

juce::Array<juce::File> ProgramRun::getLogFiles() const
{
    return getSettingsFolder().findChildFiles(juce::File::findFiles, false, "*.log");
}

namespace
{

struct DisplayConnection
{
    DisplayConnection()
        : display(XOpenDisplay(nullptr))
    {
    }
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
    Display* display;
};

std::optional<XWindowInfo> search(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    if (XFetchName(display, window, &name) != 0 && name != nullptr)
    {
        const bool matches = title == name;
        XFree(name);
        XWindowAttributes attributes{};
        if (matches && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable)
        {
            int x = 0;
            int y = 0;
            Window child = 0;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
            return XWindowInfo{window, x, y, attributes.width, attributes.height};
        }
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<XWindowInfo> found;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = search(display, children[i], title);
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

std::optional<XWindowInfo> findXWindow(const std::string& title)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return std::nullopt;
    return search(connection.display, DefaultRootWindow(connection.display), title);
}

void requestClose(unsigned long window)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(connection.display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection.display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(connection.display, window, False, NoEventMask, &event);
    XFlush(connection.display);
}

std::optional<unsigned int> screenPixel(int x, int y)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return std::nullopt;
    auto* image =
        XGetImage(connection.display, DefaultRootWindow(connection.display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return std::nullopt;
    const auto pixel = static_cast<unsigned int>(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

bool saveScreenshot(const XWindowInfo& area, const juce::File& file)
{
    DisplayConnection connection;
    if (connection.display == nullptr)
        return false;
    auto* image = XGetImage(connection.display, DefaultRootWindow(connection.display), area.x, area.y,
                            static_cast<unsigned int>(area.width), static_cast<unsigned int>(area.height),
                            AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    juce::Image shot(juce::Image::RGB, area.width, area.height, false);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
            shot.setPixelAt(x, y,
                            juce::Colour(static_cast<juce::uint32>(0xFF000000 | XGetPixel(image, x, y))));
    XDestroyImage(image);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(shot, out);
}

} // namespace selvane::test

/*
 * Starts the program under test with posix_spawn in a prepared copy of this process's environment,
 * then follows it by pid until waitpid collects its exit status. The process methods share pid and
 * exitCode: a pid of -1 means nothing was started, and a filled exitCode means the child is
 * already collected. The display functions each run a helper program once through xlook, which
 * returns the helper's trimmed standard output. Those that need an answer parse that text and
 * treat an unexpected shape as no result.
 */
#include "app/support/ProgramRun.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
    // Runs before the spawn, so the atoms exist by the time the program looks for them.
    prepareDisplay();
    // A map lets the assignments below replace inherited entries instead of adding a second entry
    // of the same name.
    std::map<std::string, std::string> variables;
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text(*entry);
        // Only the first equals sign splits, so "A=b=c" gives the name "A" and the value "b=c".
        const auto equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    variables["HOME"] = home.getFullPathName().toStdString();
    variables["SELVANE_INSTANCE"] = instance;
    // A second start must not take the boot-address file over.
    if (bootFile.existsAsFile())
        variables.erase("SELVANE_BOOT_ADDRESS_FILE");
    else
        variables["SELVANE_BOOT_ADDRESS_FILE"] = bootFile.getFullPathName().toStdString();
    variables["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1";
    // Dropped so that a value from the shell running the tests does not reach the program.
    variables.erase("SELVANE_PAGE_DEV_SERVER");

    std::vector<std::string> environment;
    for (const auto& [name, value] : variables)
        environment.push_back(name + "=" + value);
    // These pointers refer into the strings of `environment`, so they are taken only after that
    // vector is complete; growing it later would leave them dangling. The argument list below
    // follows the same order.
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
    // The folder changes in the child only; the test process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // On failure pid goes back to -1, which makes waitForExit, isRunning, interrupt and the
    // destructor do nothing.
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
        // Waits again after SIGKILL because the child stays a zombie until waitpid collects it.
        waitForExit(std::chrono::seconds(5));
    }
}

// Polls every 20 ms and keeps the result, so later calls return the stored code without asking for
// a pid that is already collected. A timeout of zero still polls once, which is what isRunning
// relies on.
std::optional<int> ProgramRun::waitForExit(std::chrono::milliseconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!exitCode && pid > 0)
    {
        int status = 0;
        const auto done = waitpid(pid, &status, WNOHANG);
        // A death by signal is reported as a shell does it: SIGKILL (9) gives 137.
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
    // Once the child is collected the system may reuse its number, so no signal is sent after
    // exitCode is set.
    if (pid > 0 && !exitCode)
        kill(pid, SIGINT);
}

std::string ProgramRun::readBootAddress() const
{
    // Gives an empty string while the file does not exist.
    return bootFile.loadFileAsString().trim().toStdString();
}

juce::Array<juce::File> ProgramRun::getLogFiles() const
{
    return getSettingsFolder().findChildFiles(juce::File::findFiles, false, "*.log");
}

namespace
{

/** Runs the look-around helper and gives its output (through a file: nothing else can hold it
    open, and a helper that hangs is killed after ten seconds). */
juce::String xlook(const juce::StringArray& arguments)
{
    const auto output = juce::File::createTempFile(".xlook");
    std::vector<std::string> texts{SELVANE_XLOOK_PROGRAM};
    for (const auto& argument : arguments)
        texts.push_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.getFullPathName().toRawUTF8(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t helper = -1;
    // The helper gets this process's environment, so it opens the same DISPLAY.
    const auto started = posix_spawn(&helper, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return {};
    int status = 0;
    for (int waited = 0; waitpid(helper, &status, WNOHANG) == 0; ++waited)
    {
        // About 1000 sleeps of 10 ms make the ten seconds; after the kill a blocking waitpid
        // collects the helper.
        if (waited > 1000)
        {
            kill(helper, SIGKILL);
            waitpid(helper, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto text = output.loadFileAsString().trim();
    output.deleteFile();
    return text;
}

} // namespace

std::optional<XWindowInfo> findXWindow(const std::string& title)
{
    // The answer is five numbers: "4194307 100 80 300 200" is window 4194307 at (100, 80), 300
    // wide and 200 high. Any other count, such as empty output, means no window.
    const auto fields = juce::StringArray::fromTokens(xlook({"find", juce::String(title)}), " ", "");
    if (fields.size() != 5)
        return std::nullopt;
    return XWindowInfo{static_cast<unsigned long>(fields[0].getLargeIntValue()), fields[1].getIntValue(),
                       fields[2].getIntValue(), fields[3].getIntValue(), fields[4].getIntValue()};
}

std::string listXWindows()
{
    return xlook({"list"}).toStdString();
}

void prepareDisplay()
{
    xlook({"prepare"});
}

void requestClose(unsigned long window)
{
    xlook({"close", juce::String(static_cast<juce::int64>(window))});
}

std::optional<unsigned int> screenPixel(int x, int y)
{
    const auto text = xlook({"pixel", juce::String(x), juce::String(y)});
    // Exactly six hex digits are expected, so "ff8000" becomes 0xff8000 and an empty answer
    // becomes nothing.
    if (text.length() != 6)
        return std::nullopt;
    return static_cast<unsigned int>(text.getHexValue32());
}

bool saveScreenshot(const XWindowInfo& area, const juce::File& file)
{
    xlook({"shot", juce::String(area.x), juce::String(area.y), juce::String(area.width),
           juce::String(area.height), file.getFullPathName()});
    return file.existsAsFile();
}

} // namespace selvane::test

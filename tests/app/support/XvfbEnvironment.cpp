#include "app/support/XvfbEnvironment.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace selvane::test
{

namespace
{

// Registered while the program starts, so it comes before the JUCE environment that main() adds:
// set up first, torn down last.
[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment());

/** Reads the display number Xvfb writes to its -displayfd descriptor once it accepts clients. */
std::string readDisplayNumber(int fd)
{
    std::string number;
    char c = 0;
    for (;;)
    {
        const auto got = read(fd, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        number += c;
    }
    return number;
}

/** JUCE ignores X protocol errors only inside a JUCEApplication; without one, Xlib's default
    handler ends the program. A bare X server (no window manager) lacks atoms such as
    _NET_WM_WINDOW_TYPE that JUCE sets on its windows anyway, so the tests ignore them too. */
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

void XvfbEnvironment::SetUp()
{
    XSetErrorHandler(ignoreXError);

    if (const auto* display = std::getenv("DISPLAY"); display != nullptr && *display != '\0')
        return;

    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    const auto parent = getpid();
    server = fork();
    ASSERT_GE(server, 0);
    if (server == 0)
    {
        // The server goes with the test program, even when that one is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        const auto fdText = std::to_string(pipeFds[1]);
        fcntl(pipeFds[1], F_SETFD, 0); // Xvfb writes to it
        // Its chatter about fonts and keymaps is no part of the tests' output.
        if (const auto null = open("/dev/null", O_WRONLY); null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    const auto number = readDisplayNumber(pipeFds[0]);
    close(pipeFds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start (is the xvfb package installed?)";
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

void XvfbEnvironment::TearDown()
{
    if (server <= 0)
        return;
    kill(server, SIGTERM);
    int status = 0;
    while (waitpid(server, &status, 0) < 0 && errno == EINTR)
    {
    }
    server = -1;
    unsetenv("DISPLAY");
}

} // namespace selvane::test

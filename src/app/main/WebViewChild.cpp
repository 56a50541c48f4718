#include "app/main/WebViewChild.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>

namespace juce
{
extern int juce_gtkWebkitMain(int, const char*[]);
}

namespace selvane
{

namespace
{

/** JUCE's web view ends a child that does not answer "quit" with SIGTERM and then waits until it
    has exited, for ever if it died by the signal: the child leaves by exit. */
void exitOnTerminate(int)
{
    _exit(0);
}

} // namespace

bool isWebViewChild(int argc, char* argv[])
{
    return argc >= 2 && std::strcmp(argv[1], "--juce-gtkwebkitfork-child") == 0;
}

void runWebViewChild(int argc, char* argv[])
{
    const auto parent = getppid();
    std::signal(SIGTERM, exitOnTerminate);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the death signal was asked for.
    if (getppid() != parent || parent == 1)
        _exit(0);
    _exit(juce::juce_gtkWebkitMain(argc, const_cast<const char**>(argv)));
}

void quietThreadSanitizerInWebViewChild()
{
#if defined(__SANITIZE_THREAD__)
    const auto* options = std::getenv("TSAN_OPTIONS");
    const auto quiet = std::string(options != nullptr ? options : "") + ":report_bugs=0:exitcode=0";
    setenv("TSAN_OPTIONS", quiet.c_str(), 1);
#endif
}

void keepWebViewLibrariesLoaded()
{
    for (const auto* name : {"libgtk-3.so.0", "libwebkit2gtk-4.0.so.37"})
        dlopen(name, RTLD_LAZY | RTLD_NODELETE);
}

} // namespace selvane

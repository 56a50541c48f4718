// JUCE 7's web view runs WebKitGTK in a child process. A JUCEApplication's child is this program
// started again; anything else gets a plain fork of itself that runs GTK in place, which can hang
// in a test program whose other threads held locks at the fork. So the test program passes for
// an application (JUCE asks only whether a factory exists) and runs the child the way the
// program's own main does.

#include <juce_gui_extra/juce_gui_extra.h>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace juce
{
extern int juce_gtkWebkitMain(int, const char*[]);
}

namespace
{

void exitOnTerminate(int)
{
    _exit(0);
}

juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

} // namespace

extern "C" int selvaneTestProgramEntry(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--juce-gtkwebkitfork-child") == 0)
    {
        // JUCE's browser waits for its child to exit, for ever if a signal killed it.
        const auto parent = getppid();
        std::signal(SIGTERM, exitOnTerminate);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent || parent == 1)
            return 0;
        return juce::juce_gtkWebkitMain(argc, const_cast<const char**>(argv));
    }
    juce::JUCEApplicationBase::createInstance = &noApplication;
    return -1;
}

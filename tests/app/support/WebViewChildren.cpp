// JUCE 7's web view runs WebKitGTK in a child process. In a test program (not a JUCEApplication)
// the child is a plain fork that runs the web view in place. When the child does not answer
// "quit" in time, the browser's destructor sends SIGTERM and then waits until the child has
// *exited*, for ever if it died by the signal. So every forked child of the test program leaves
// by exit on SIGTERM, as the program's own web view child does (see src/app/main).

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace
{

void exitOnTerminate(int)
{
    _exit(0);
}

void inForkedChild()
{
    std::signal(SIGTERM, exitOnTerminate);
}

[[maybe_unused]] const int registered = pthread_atfork(nullptr, nullptr, inForkedChild);

} // namespace

// JUCE 7's web view runs WebKitGTK in a child process. A JUCEApplication's child is this program
// started again; anything else gets a plain fork of itself that runs GTK in place, which can hang
// in a test program whose other threads held locks at the fork. So the test program passes for
// an application (JUCE asks only whether a factory exists) and runs the child as the program does.

#include "app/main/WebViewChild.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace
{

juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

} // namespace

extern "C" int selvaneTestProgramEntry(int argc, char** argv)
{
    if (selvane::isWebViewChild(argc, argv))
        selvane::runWebViewChild(argc, argv);
    selvane::keepWebViewLibrariesLoaded();
    juce::JUCEApplicationBase::createInstance = &noApplication;
    return -1;
}

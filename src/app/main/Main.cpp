// The program's entry point.
//
// JUCE's web view runs WebKitGTK in a child process that starts this program again with
// "--juce-gtkwebkitfork-child": that child runs first and only the web view, with no settings,
// log or instance lock of its own. Then the instance check: a second start hands its show file
// to the first and ends before any application object, log or settings exist.

#include "app/application/AppsApplication.h"
#include "app/instance/SingleInstance.h"
#include "app/main/WebViewChild.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <csignal>
#include <cstdio>

namespace
{

selvane::SingleInstance* claimedInstance = nullptr;

juce::JUCEApplicationBase* createApplication()
{
    return new selvane::AppsApplication(claimedInstance);
}

/** The first argument as the first start must read it: an absolute path (the first start has
    another current folder), in quotes when it holds a space. */
std::string handOverText(int argc, char* argv[])
{
    if (argc < 2)
        return {};
    juce::String argument = juce::CharPointer_UTF8(argv[1]);
    if (argument.isNotEmpty() && !argument.startsWithChar('/'))
        argument = juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + argument;
    if (argument.containsChar(' ') && !argument.isQuotedString())
        argument = argument.quoted('"');
    return argument.toStdString();
}

} // namespace

int main(int argc, char* argv[])
{
    if (selvane::isWebViewChild(argc, argv))
        selvane::runWebViewChild(argc, argv);
    selvane::keepWebViewLibrariesLoaded();
    selvane::quietThreadSanitizerInWebViewChild();

    // A write to a closed socket must report an error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    const auto name = selvane::SingleInstance::instanceName();
    auto instance = selvane::SingleInstance::claim(name);
    if (instance == nullptr)
    {
        if (selvane::SingleInstance::handOver(name, handOverText(argc, argv)))
            return 0;
        std::fprintf(stderr,
                     "Selvane Orvik Lumeno is running already (instance \"%s\") but did not answer.\n",
                     name.c_str());
        return 1;
    }
    claimedInstance = instance.get();

    juce::JUCEApplicationBase::createInstance = &createApplication;
    const auto result = juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    claimedInstance = nullptr;
    return result;
}

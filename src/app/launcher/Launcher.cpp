/*
 * Opens a web page or a licence document by handing xdg-open a two-element argument list through
 * the starter callback. Both open methods take the same path: a static check of the text, a
 * warning and false on refusal, else whatever the starter answers. The default starter spawns the
 * program and returns at once, so true means that the opener started, not that anything was shown.
 */
#include "app/launcher/Launcher.h"

#include "common/log/Log.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. startDetached passes it on so that the opener runs
// in this process's environment.
extern char** environ;

namespace selvane
{

Launcher::Launcher()
    : Launcher(startDetached,
               juce::File::getSpecialLocation(juce::File::currentApplicationFile).getParentDirectory())
{
}

Launcher::Launcher(Starter starterToUse, juce::File folder)
    : starter(std::move(starterToUse))
    , programFolder(std::move(folder))
{
}

bool Launcher::isAllowedWebAddress(const juce::String& address)
{
    // Control characters and spaces have no place in an address; refusing them also keeps the
    // opener from seeing anything it could take as a second argument.
    if (address.isEmpty() || address.length() > 2048)
        return false;
    for (auto c : address)
        if (c <= 0x20 || c == 0x7F)
            return false;

    const auto lower = address.toLowerCase();
    const auto scheme = lower.startsWith("https://")  ? juce::String("https://")
                        : lower.startsWith("http://") ? juce::String("http://")
                                                      : juce::String();
    if (scheme.isEmpty())
        return false;
    const auto rest = address.substring(scheme.length());
    // The authority ends at the first "/", "?" or "#": "host:80/a?b" gives "host:80", and "?q"
    // gives an empty text, which is refused.
    const auto authority = rest.upToFirstOccurrenceOf("/", false, false)
                               .upToFirstOccurrenceOf("?", false, false)
                               .upToFirstOccurrenceOf("#", false, false);
    return authority.isNotEmpty() && !authority.startsWithChar(':') && !authority.startsWithChar('@') &&
           !authority.endsWithChar('@');
}

bool Launcher::isPlainFileName(const juce::String& name)
{
    if (name.isEmpty() || name.length() > 200 || name == "." || name == "..")
        return false;
    if (name.startsWithChar('.') || name.startsWithChar('-') || name.startsWithChar('~'))
        return false;
    // The set has no "/", so the name cannot leave programFolder when openLicenseFile joins the
    // two.
    return name.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-. ");
}

bool Launcher::openWebpage(const juce::String& address)
{
    if (!isAllowedWebAddress(address))
    {
        LOG_WARNING("Refused to open \"{}\": only http and https addresses are opened",
                    address.substring(0, 200));
        return false;
    }
    return starter({"xdg-open", address});
}

bool Launcher::openLicenseFile(const juce::String& name)
{
    if (!isPlainFileName(name))
    {
        LOG_WARNING("Refused to open the licence \"{}\": not a plain file name", name.substring(0, 200));
        return false;
    }
    const auto file = programFolder.getChildFile(name + ".html");
    if (!file.existsAsFile())
    {
        LOG_WARNING("No licence file {}", file.getFullPathName());
        return false;
    }
    return starter({"xdg-open", file.getFullPathName()});
}

bool Launcher::startDetached(const juce::StringArray& arguments)
{
    if (arguments.isEmpty())
        return false;
    // All strings are in place before any pointer is taken: a growing vector moves its strings,
    // and pointers into them would dangle.
    std::vector<std::string> texts;
    for (const auto& argument : arguments)
        texts.emplace_back(argument.toStdString());
    std::vector<char*> argv;
    for (auto& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // Searches PATH for the program and returns an error number directly, zero for success.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    {
        LOG_ERROR("Could not start {}", arguments[0]);
        return false;
    }
    // Collects the opener's exit so that it leaves no zombie behind.
    std::thread(
        [child]
        {
            int status = 0;
            // A signal can interrupt the wait before the child has ended, so EINTR waits again.
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}

} // namespace selvane

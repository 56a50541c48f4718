#pragma once

// Opens web addresses in the user's web browser and the licence documents that ship beside the
// program in their default viewer. The page asks for both, so both are outside input: only http
// and https addresses are opened, only a plain name of an existing file beside the program, and
// the opener ("xdg-open") is started with an argument list, never through a shell.
//
// Message thread.

#include <juce_core/juce_core.h>

#include <functional>

namespace selvane
{

class Launcher
{
public:
    /** Starts a program with these arguments (the first is the program); true when it started. */
    using Starter = std::function<bool(const juce::StringArray& arguments)>;

    /** Starts xdg-open, detached. */
    Launcher();
    explicit Launcher(Starter starter, juce::File programFolder);

    /** False, with a WARNING line and nothing started, for anything but an http or https address
        with a host. */
    bool openWebpage(const juce::String& address);
    /** Opens "<name>.html" beside the program. False, with a WARNING line and nothing started,
        when the name is not a plain file name or the file does not exist. */
    bool openLicenseFile(const juce::String& name);

    static bool isAllowedWebAddress(const juce::String& address);
    static bool isPlainFileName(const juce::String& name);

    /** Starts the program detached (its exit is collected); false when it could not start. */
    static bool startDetached(const juce::StringArray& arguments);

private:
    Starter starter;
    juce::File programFolder;
};

} // namespace selvane

#pragma once

// JUCE's web view runs WebKitGTK in a child process that starts the program again with
// "--juce-gtkwebkitfork-child". Such a start runs only the web view: no settings, log or instance
// lock of its own, and it ends with its parent.

namespace selvane
{

/** True when this start is the web view's child. */
bool isWebViewChild(int argc, char* argv[]);

/** Runs the web view's child until its parent ends it, then ends the process with its exit
    code (without the exit handlers: the child has nothing to write, and a leak checker's exit
    pass inside GTK's threads only fails). */
[[noreturn]] void runWebViewChild(int argc, char* argv[]);

/** JUCE opens GTK and WebKit in the program too, to ask whether a web view can be made, and closes
    them again with its singleton at the end; their allocations from loading then belong to no
    library. Kept loaded, sanitizer reports name them (and the suppressions for them apply). */
void keepWebViewLibrariesLoaded();

/** In a ThreadSanitizer build: the web view's child runs WebKitGTK, whose own locking the
    sanitizer cannot see, so it reports (and stops the web view) on WebKit's races alone. The
    child inherits the program's environment: it is started with the sanitizer's reports off.
    Nothing in other builds. */
void quietThreadSanitizerInWebViewChild();

} // namespace selvane

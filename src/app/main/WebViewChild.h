#pragma once

// JUCE's web view runs WebKitGTK in a child process that starts the program again with
// "--juce-gtkwebkitfork-child". Such a start runs only the web view: no settings, log or instance
// lock of its own, and it ends with its parent.

namespace selvane
{

/** True when this start is the web view's child. */
bool isWebViewChild(int argc, char* argv[]);

/** Runs the web view's child until its parent ends it; the process's exit code. */
int runWebViewChild(int argc, char* argv[]);

} // namespace selvane

#pragma once

// The page's side of the bridge: a script that defines window.__JUCE__ as a page written for
// JUCE 8's web view expects it (initialisationData with "__juce__functions", and a backend with
// addEventListener, removeEventListener, emitEvent, emitByBackend), on top of the server's
// event stream and call address. bridge.js beside this file is the script itself.

#include "bridge/kit/WebOptions.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace selvane::web
{

/** The script with the options' initialisation data and the native function names in place. */
std::string makeBridgeScript(const Options& options, const juce::StringArray& functionNames);

/** The element that loads the bridge script; it goes first in the page's <head>, so that
    window.__JUCE__ exists before any script of the page runs. */
inline constexpr std::string_view bridgeScriptElement = "<script src=\"/__selvane__/bridge.js\"></script>";

/** The HTML with bridgeScriptElement right after the opening <head> tag; without one, after the
    opening <html> tag, or after a leading doctype, or at the start. */
std::string injectBridgeScript(std::string_view html);

/** The text of bridge.js, with its placeholder (generated from the file at build time). */
std::string_view bridgeScriptTemplate();

} // namespace selvane::web

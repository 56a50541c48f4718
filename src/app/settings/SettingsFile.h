#pragma once

// Where the application keeps its settings and the log of each run.
//
// The settings are JUCE's XML properties file "Selvane Orvik Lumeno.settings"; on Linux JUCE puts
// it in "~/.Selvane Orvik Lumeno". The log of a run goes beside it.

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace selvane
{

inline constexpr const char* applicationName = "Selvane Orvik Lumeno";

/** The properties-file options of the user's settings: suffix "settings", saved 3000 ms after a
    change, XML, no process lock. */
juce::PropertiesFile::Options makeSettingsOptions(const juce::String& name = applicationName);

/** The user's settings file (read now when it exists; written on the first save). */
std::unique_ptr<juce::PropertiesFile> openSettingsFile(const juce::String& name = applicationName);

/** "<name>_<YYYY-MM-DD_HH-MM-SS>.log" for that local time. */
juce::String makeLogFileName(const juce::String& name, juce::Time localTime);

/** Creates `folder` when missing and claims a new log file in it named after the current time.
    A name that another run has taken already (two starts within one second) gets "_2", "_3" …
    before ".log", so no run writes over another's log. The file is created empty. */
juce::File claimLogFile(const juce::File& folder, const juce::String& name = applicationName);

/** Makes the log file of this run in the settings folder, points the logger at it, and logs the
    system-information block as the log's first record after the logger's own line. */
juce::File createLogFile(const juce::File& settingsFolder);

} // namespace selvane

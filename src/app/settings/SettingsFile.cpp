/*
 * Sets up the two files of a run: the settings, opened through JUCE with fixed options, and a
 * newly claimed log file. createLogFile depends on its order: the name is claimed first, then the
 * logger gets the path, and only then is the system information logged, so that it lands in this
 * run's file.
 */
#include "app/settings/SettingsFile.h"

#include "common/log/LoggerSingleton.h"
#include "common/log/SystemInfoLogHelper.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace selvane
{

juce::PropertiesFile::Options makeSettingsOptions(const juce::String& name)
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = "settings";
    // With an empty folder name JUCE derives the folder from applicationName.
    options.folderName = {};
    options.osxLibrarySubFolder = "Preferences";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

std::unique_ptr<juce::PropertiesFile> openSettingsFile(const juce::String& name)
{
    return std::make_unique<juce::PropertiesFile>(makeSettingsOptions(name));
}

juce::String makeLogFileName(const juce::String& name, juce::Time localTime)
{
    return name + "_" + localTime.formatted("%Y-%m-%d_%H-%M-%S") + ".log";
}

juce::File claimLogFile(const juce::File& folder, const juce::String& name)
{
    if (!folder.isDirectory())
        (void)folder.createDirectory(); // a failure shows when the logger cannot open the file

    // The time is read once, so every attempt shares one base. The four characters dropped are
    // ".log", which lets the counter go before the suffix.
    const auto base = makeLogFileName(name, juce::Time::getCurrentTime()).dropLastCharacters(4);
    for (int attempt = 1; attempt < 1000; ++attempt)
    {
        const auto file =
            folder.getChildFile(attempt == 1 ? base + ".log" : base + "_" + juce::String(attempt) + ".log");
        // O_EXCL: of two runs that pick the same name, exactly one gets it.
        const auto fd =
            ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Creating the file is what claims the name; the descriptor is not needed further, since
        // the logger is given a path.
        if (fd >= 0)
        {
            ::close(fd);
            return file;
        }
        if (errno != EEXIST)
            return file; // the folder is missing or not writable: the logger reports it
    }
    return folder.getChildFile(base + ".log");
}

juce::File createLogFile(const juce::File& settingsFolder)
{
    const auto file = claimLogFile(settingsFolder);
    log::setLogFilePath(file.getFullPathName().toRawUTF8());
    SystemInfoLogHelper::logSystemInfo();
    return file;
}

} // namespace selvane

/*
 * Collects facts about the operating system, device, user settings and processor from JUCE into
 * one text block and logs it as a single INFO record.
 */
#include "common/log/SystemInfoLogHelper.h"

#include "common/log/Log.h"

namespace
{
// Labels carry their own trailing spaces, which line the values up within each group.
juce::String line(const char* label, const juce::String& value)
{
    return juce::String(label) + value + "\r\n";
}
} // namespace

std::string SystemInfoLogHelper::buildSystemInfo()
{
    using juce::SystemStats;

    // The counter is a double and is cut to whole milliseconds here.
    const auto upTime =
        juce::RelativeTime::milliseconds(static_cast<juce::int64>(juce::Time::getMillisecondCounterHiRes()));

    // The leading line break puts the block below the log line's own level, time and source
    // columns.
    juce::String text = "\r\n";
    // The title takes 22 characters and the dashes 61, which gives 83, the same as the closing
    // rule's space and 82 dashes.
    text << " - System Information " << juce::String::repeatedString("-", 61) << "\r\n";
    // The flags ask for date, time and seconds on a 12-hour clock.
    text << line("    Time and date:    ", juce::Time::getCurrentTime().toString(true, true, true, false));
    // "0" is the text shown for a duration of zero.
    text << line("    System up-time:   ", upTime.getDescription("0"));
    text << "\r\n";
    text << line("    Operating system: ", SystemStats::getOperatingSystemName());
    text << line("    Host name:        ", SystemStats::getComputerName());
    text << line("    Device type:      ", SystemStats::getDeviceDescription());
    text << line("    Manufacturer:     ", SystemStats::getDeviceManufacturer());
    text << line("    Device ID:        ", SystemStats::getUniqueDeviceID());
    text << line("    User region:      ", SystemStats::getUserRegion());
    text << line("    User language:    ", SystemStats::getUserLanguage());
    text << line("    Display language: ", SystemStats::getDisplayLanguage());
    text << "\r\n";
    text << line("    Number of logical CPUs:  ", juce::String(SystemStats::getNumCpus()));
    text << line("    Number of physical CPUs: ", juce::String(SystemStats::getNumPhysicalCpus()));
    text << line("    Memory size:             ",
                 juce::String(SystemStats::getMemorySizeInMegabytes()) + " MB");
    text << line("    CPU vendor:              ", SystemStats::getCpuVendor());
    text << line("    CPU model:               ", SystemStats::getCpuModel());
    text << line("    CPU speed:               ",
                 juce::String(SystemStats::getCpuSpeedInMegahertz()) + " MHz");
    text << " " << juce::String::repeatedString("-", 82) << "\r\n";
    return text.toStdString();
}

void SystemInfoLogHelper::logSystemInfo()
{
    // The block is an argument, not the format string, so braces in a host or device name are
    // printed as they are. It is built only when INFO passes.
    LOG_INFO("{}", buildSystemInfo());
}

#pragma once

#include <string>

/** Writes a block describing this machine into the log; the application calls it right after
    choosing the log file, so it is the first thing in the file after the logger's start line. */
class SystemInfoLogHelper
{
public:
    static void logSystemInfo();

    /** The block's text (lines separated by "\r\n"), as logged. */
    static std::string buildSystemInfo();
};

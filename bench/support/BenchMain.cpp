// The main of every benchmark program. Benchmarks run on the JUCE message thread, as the program's
// own work does: this thread initialises JUCE and runs them; they pump the message loop themselves.

#include "common/log/LoggerSingleton.h"
#include "common/threads/Shutdown.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    static const std::string logPath = "/tmp/selvane-bench-" + std::to_string(getpid()) + ".log";
    selvane::log::setLogFilePath(logPath.c_str());

    const selvane::ScopedProgramEnd programEnd;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    selvane::stopThreadsThenLogger();
    // The figures go to the console; the log of a finished run is of no further use.
    std::remove(logPath.c_str());
    return 0;
}

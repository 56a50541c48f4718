// selvane-core-sim: the Core simulator as a program of its own, for trying the application by
// hand. It listens until it is interrupted (or, with --once, until its first client has gone)
// and prints the address it listens on.

#include "coresim/CoreSimulator.h"
#include "coresim/SimulatedMetering.h"

#include "common/log/Log.h"
#include "common/log/LoggerSingleton.h"
#include "common/terminate/TerminateHandler.h"
#include "common/threads/Shutdown.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string_view>

namespace
{

using selvane::coresim::CoreSimulator;
using selvane::coresim::FaultAfterHandshake;
using selvane::coresim::HandshakeReply;
using selvane::coresim::MeterPacketForm;

// Written by the signal handler and polled by StopWatcher on the message thread; it is the only
// link between the two.
std::atomic<bool> stopRequested{false};

// Does nothing but set the flag, because a signal handler may not lock, allocate or call into the
// message loop. StopWatcher does the actual stopping at its next tick.
extern "C" void requestStop(int)
{
    stopRequested = true;
}

const char* const usage =
    "usage: selvane-core-sim [options]\n"
    "  --address ADDRESS        IPv4 address to listen on (default 127.0.0.1)\n"
    "  --port PORT              port to listen on, 0 for any free port (default 0)\n"
    "  --handshake MODE         auto | accept | refuse | short | none (default auto)\n"
    "  --core-version MAJOR.MINOR  the protocol version the simulator speaks (default 3.0)\n"
    "  --fault FAULT            after an accepted handshake: none | oversize | bad-magic |\n"
    "                           truncate | close | tree-count (default none)\n"
    "  --once                   exit when the first client has disconnected\n"
    "  --log FILE               log file (default: a new file in the temporary folder)\n"
    "  --no-announce            do not announce the simulator over DNS-SD (\"_selvane._tcp\")\n"
    "  --service-name NAME      the announced service name (default \"Selvane Core Simulator\")\n"
    "  --name NAME              the announced Core name (default \"Core Simulator\")\n"
    "  --description TEXT       the announced description\n"
    "  --meters FORM            meter packets every 100 ms: off | raw | compressed | alternating\n"
    "                           (default compressed, with moving levels)\n"
    "  --osc-status TEXT        the OSC status text sent to each client after its handshake\n";

// Accepts the text only if all of it is a decimal number within the two limits, both included.
// Empty text and numbers too large for int come back as an error from from_chars, and "80x" fails
// because the parse ends before the text does. A leading space or plus sign is refused too.
std::optional<int> parseInt(std::string_view text, int lowest, int highest)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// What the command line asks for, with the defaults for options not given. An empty meters means
// that no meter packets are streamed, and an empty oscStatus that no status text is set.
struct Options
{
    CoreSimulator::Settings settings;
    bool once = false;
    std::string logFile;
    std::optional<MeterPacketForm> meters = MeterPacketForm::compressed;
    std::optional<juce::String> oscStatus;
};

// DNS-SD limits: a service name of at most 63 bytes, and TXT items ("key=value") of at most 255.
bool fitsTxtItem(std::string_view key, std::string_view value)
{
    // Counts bytes, with one for the "=". The key "name" leaves 250 bytes for its value,
    // "description" 243.
    return key.size() + 1 + value.size() <= 255;
}

// Turns the arguments into Options, or gives nothing at the first unknown name, missing value or
// value out of range, on which main prints the usage. An option given twice keeps its last value.
std::optional<Options> parseArguments(int argc, char** argv)
{
    Options options;
    options.settings.recordTraffic = false;
    options.settings.synchroniseTrees = true;
    options.settings.announcement.enabled = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string_view name(argv[i]);
        if (name == "--once")
        {
            options.once = true;
            continue;
        }
        if (name == "--no-announce")
        {
            options.settings.announcement.enabled = false;
            continue;
        }
        // Every name from here on needs a value, so the two plain switches have to be handled
        // above. An unknown name in last place also ends here.
        if (i + 1 >= argc)
            return std::nullopt;
        // Steps over the value so that the loop does not read it as a name. It is taken whatever
        // it looks like: "--log --once" logs to a file called "--once".
        const std::string_view value(argv[++i]);

        if (name == "--address")
            options.settings.address = juce::String(std::string(value));
        else if (name == "--port")
        {
            const auto port = parseInt(value, 0, 65535);
            if (!port)
                return std::nullopt;
            options.settings.port = *port;
        }
        else if (name == "--handshake")
        {
            auto& reply = options.settings.handshake.reply;
            if (value == "auto")
                reply = HandshakeReply::automatic;
            else if (value == "accept")
                reply = HandshakeReply::accept;
            else if (value == "refuse")
                reply = HandshakeReply::refuse;
            else if (value == "short")
                reply = HandshakeReply::shortReply;
            else if (value == "none")
                reply = HandshakeReply::noReply;
            else
                return std::nullopt;
        }
        else if (name == "--core-version")
        {
            // Splits at the first dot, and each side must be a whole number: "3.0" gives {3, 0},
            // while "3.0.1" fails because "0.1" is left for the minor part, and ".1" because the
            // major part is empty.
            const auto dot = value.find('.');
            if (dot == std::string_view::npos)
                return std::nullopt;
            const auto major = parseInt(value.substr(0, dot), 0, 65535);
            const auto minor = parseInt(value.substr(dot + 1), 0, 65535);
            if (!major || !minor)
                return std::nullopt;
            // The casts lose nothing, as both numbers were limited to 65535 above.
            options.settings.handshake.coreVersion = {static_cast<std::uint16_t>(*major),
                                                      static_cast<std::uint16_t>(*minor)};
        }
        else if (name == "--fault")
        {
            auto& fault = options.settings.faultAfterHandshake;
            if (value == "none")
                fault = FaultAfterHandshake::none;
            else if (value == "oversize")
                fault = FaultAfterHandshake::oversizeHeader;
            else if (value == "bad-magic")
                fault = FaultAfterHandshake::badMagic;
            else if (value == "truncate")
                fault = FaultAfterHandshake::truncatedFrameThenClose;
            else if (value == "close")
                fault = FaultAfterHandshake::close;
            else if (value == "tree-count")
                fault = FaultAfterHandshake::craftedTreeCount;
            else
                return std::nullopt;
        }
        else if (name == "--log")
            options.logFile = std::string(value);
        else if (name == "--service-name")
        {
            // The size is in bytes of UTF-8, so a letter such as "é" counts as two towards the 63.
            if (value.empty() || value.size() > 63)
                return std::nullopt;
            options.settings.announcement.serviceName =
                juce::String::fromUTF8(value.data(), static_cast<int>(value.size()));
        }
        else if (name == "--name")
        {
            if (!fitsTxtItem("name", value))
                return std::nullopt;
            options.settings.announcement.name =
                juce::String::fromUTF8(value.data(), static_cast<int>(value.size()));
        }
        else if (name == "--description")
        {
            if (!fitsTxtItem("description", value))
                return std::nullopt;
            options.settings.announcement.description =
                juce::String::fromUTF8(value.data(), static_cast<int>(value.size()));
        }
        else if (name == "--meters")
        {
            // Has to clear the value, since the default is compressed rather than nothing.
            if (value == "off")
                options.meters.reset();
            else if (value == "raw")
                options.meters = MeterPacketForm::raw;
            else if (value == "compressed")
                options.meters = MeterPacketForm::compressed;
            else if (value == "alternating")
                options.meters = MeterPacketForm::alternating;
            else
                return std::nullopt;
        }
        else if (name == "--osc-status")
            options.oscStatus = juce::String::fromUTF8(value.data(), static_cast<int>(value.size()));
        else
            return std::nullopt;
    }
    return options;
}

// Ends the message loop once a stop is asked for (signal) or, with --once, the first client has gone.
class StopWatcher final : public juce::Timer
{
public:
    // The timer needs a running message loop, so construct this on the message thread once JUCE is
    // initialised. The simulator is held by reference and must outlive the watcher.
    StopWatcher(CoreSimulator& simulator_, bool once_)
        : simulator(simulator_)
        , once(once_)
    {
        startTimer(100);
    }

    void timerCallback() override
    {
        // Before anyone connects both counts are 0, and the first test keeps the program waiting.
        // The condition relies on getNumClients still counting clients that have left: one client
        // come and gone gives 1 and 0, which ends the run. While a second client is still
        // connected, the run goes on.
        const bool clientGone = once && simulator.getNumClients() > 0 && simulator.getNumOpenClients() == 0;
        if (stopRequested || clientGone)
        {
            // Stopped first, so that no further tick asks the loop to stop again.
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

private:
    CoreSimulator& simulator;
    const bool once;
};

} // namespace

// Returns 0 after a normal stop, 1 if the simulator cannot listen and 2 for wrong arguments.
int main(int argc, char** argv)
{
    // Declared first so that it is destroyed last, after the simulator and JUCE have gone.
    const selvane::ScopedProgramEnd programEnd;
    // Writing to a socket whose client has gone raises SIGPIPE, which would end the process by
    // default. When it is ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    const auto options = parseArguments(argc, argv);
    if (!options)
    {
        std::cerr << usage;
        return 2;
    }
    if (!options->logFile.empty())
        selvane::log::setLogFilePath(options->logFile.c_str());
    selvane::TerminateHandler::instance().install();

    // std::signal replaces an earlier handler for the same signal, so these calls come after
    // install() to make requestStop the one in force.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    int result = 0;
    {
        // The block sets the order of teardown: the watcher goes first, then the simulator, then
        // JUCE, which both of them use, and all of it before main returns.
        juce::ScopedJuceInitialiser_GUI juce;
        CoreSimulator simulator(options->settings);
        if (!simulator.start())
        {
            std::cerr << "cannot listen on " << options->settings.address << ":" << options->settings.port
                      << "\n";
            result = 1;
        }
        else
        {
            // Prints getPort() rather than the port asked for, because port 0 lets the system
            // choose one. std::endl flushes, so a script reading the output through a pipe sees
            // the address at once.
            std::cout << "Core simulator listening on " << options->settings.address << ":"
                      << simulator.getPort() << std::endl;
            if (options->oscStatus)
                simulator.setOscStatus(*options->oscStatus);
            if (options->meters)
            {
                simulator.getMetering().setAnimated(true);
                simulator.getMetering().startStreaming(*options->meters, 100);
            }
            // The loop below blocks until the watcher stops it. A signal that arrives before the
            // loop runs is not lost, as the flag stays set until the first tick.
            StopWatcher watcher(simulator, options->once);
            juce::MessageManager::getInstance()->runDispatchLoop();
            LOG_INFO("Core simulator stopping");
        }
    }
    return result;
}

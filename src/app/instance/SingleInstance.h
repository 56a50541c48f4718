#pragma once

// One running program per user and instance name. The first start holds a lock file and listens
// on a Unix socket in a folder only its user can enter; a later start hands its show file to the
// first over that socket and ends. The instance name comes from SELVANE_INSTANCE (default
// "default"), so tests can run programs side by side.
//
// The check runs first in main(), before the application object, a log or the settings exist.

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace selvane
{

class SingleInstance
{
public:
    static constexpr const char* nameVariable = "SELVANE_INSTANCE";

    /** The instance name: SELVANE_INSTANCE when it is 1 to 40 letters, digits, "-" or "_";
        otherwise "default". */
    static std::string instanceName();
    /** The folder of the lock and socket: $XDG_RUNTIME_DIR/selvane-lumeno when that is set,
        else /tmp/selvane-lumeno-<uid>; created with mode 0700. Empty when it cannot be made
        safely (not ours, or open to others). */
    static std::string runtimeFolder();

    /** The first start's side: null when another program holds the instance already. */
    static std::unique_ptr<SingleInstance> claim(const std::string& name);

    /** A later start's side: sends the text to the first start; false when nobody took it. */
    static bool handOver(const std::string& name, const std::string& text);

    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    /** From now on, every text handed over is given to `onText` on a thread of its own (at most
        64 KiB per start). */
    void startListening(std::function<void(std::string)> onText);
    void stopListening();

private:
    SingleInstance(int lockFd, int listenFd, std::string socketPath);
    void run();

    int lockFd = -1;
    int listenFd = -1;
    int wakeFds[2] = {-1, -1};
    std::string socketPath;
    std::function<void(std::string)> onText;
    std::thread thread;
};

} // namespace selvane

#pragma once

// The end of the program, in one order (every main calls stopThreadsThenLogger() before it
// returns; the logger's exit hook calls it for a program that ends through exit()):
//   1. every thread registered with a ThreadStopRegistration, newest first, is stopped and joined;
//   2. the global event queue is stopped and joined, and starts no more;
//   3. the logger writes what is queued and stops its backend; later records are dropped;
//   4. static objects are destroyed.
// A thread still running at step 3 could log into a stopped logger or touch static objects
// while they are destroyed.

#include <cstdint>
#include <functional>
#include <string>

namespace selvane
{

/** Registers how to stop and join a thread of ours that may live until the program ends; the
    stop runs at step 1 above unless the registration is destroyed first. Destroy it before the
    state the stop touches (a member declared after that state does so). */
class ThreadStopRegistration
{
public:
    ThreadStopRegistration(std::string name, std::function<void()> stopAndJoin);
    ~ThreadStopRegistration();

    ThreadStopRegistration(const ThreadStopRegistration&) = delete;
    ThreadStopRegistration& operator=(const ThreadStopRegistration&) = delete;

private:
    std::uint64_t id;
};

/** Runs the order above once; later calls do nothing. Call it from the main thread, with no
    lock held that a stopping thread may wait for. */
void stopThreadsThenLogger();

/** True once stopThreadsThenLogger() has begun: a thread must not be started any more. */
bool programIsEnding();

/** Declared first in a main: runs stopThreadsThenLogger() when main returns by any path, after
    main's other locals (the JUCE initialiser among them) are gone. */
class ScopedProgramEnd
{
public:
    ScopedProgramEnd() = default;
    ~ScopedProgramEnd() { stopThreadsThenLogger(); }

    ScopedProgramEnd(const ScopedProgramEnd&) = delete;
    ScopedProgramEnd& operator=(const ScopedProgramEnd&) = delete;
};

} // namespace selvane

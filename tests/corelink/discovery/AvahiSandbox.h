#pragma once

#include <string>
#include <sys/types.h>

namespace selvane::test
{

/** A private network namespace holding only loopback, with its own system D-Bus and, unless
    asked otherwise, an avahi-daemon that serves loopback. This process reaches them through the
    bus's socket file (DBUS_SYSTEM_BUS_ADDRESS is set for it), so discovery and announcing in
    this process use the sandbox's daemon while staying in the host's namespace; the daemon
    itself sees only the namespace's loopback, where 127.0.0.1 is its one address.

    The names are fixed per process ("selvane-dnssd-<pid>"): the D-Bus library keeps the first
    system-bus address it reads, so every sandbox of one process must use the same one.

    Clean-up: the destructor stops the daemons and deletes the namespace and the folder; the
    daemons also die with this process (parent-death signal), and a namespace or folder left by
    a process that no longer exists is deleted by the next sandbox. */
class AvahiSandbox
{
public:
    explicit AvahiSandbox(bool startAvahi = true);
    ~AvahiSandbox();

    AvahiSandbox(const AvahiSandbox&) = delete;
    AvahiSandbox& operator=(const AvahiSandbox&) = delete;

    /** True when everything asked for is running. */
    bool isReady() const { return ready; }

    /** Why the sandbox is not ready. */
    const std::string& getProblem() const { return problem; }

    /** The daemons' own output, for failure messages. */
    std::string daemonOutput() const;

    /** True where the sandbox must work (in CI): a sandbox that cannot start is then a failure,
        not a reason to skip. */
    static bool isRequired();

private:
    bool start(bool startAvahi);
    void stop();
    bool fail(const std::string& why);

    std::string namespaceName;
    std::string folder;
    bool namespaceMade = false;
    pid_t busPid = -1;
    pid_t avahiPid = -1;
    bool ready = false;
    std::string problem;
    std::string previousBusAddress;
    bool hadBusAddress = false;
};

} // namespace selvane::test

/*
 * Builds and tears down a private network namespace with its own D-Bus and, on request,
 * avahi-daemon. The constructor saves the caller's bus address and runs start(), which checks for
 * root and the needed programs, clears leftovers, makes the namespace, writes the configurations
 * and then starts the bus before Avahi. A step that fails stores its reason through fail(), and
 * the constructor then calls stop() to undo what was done so far. Child processes are started by
 * spawn(), watched with isAlive() and collected by run() or end(), and their output goes to log
 * files in the sandbox's folder.
 */
#include "AvahiSandbox.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace selvane::test
{
namespace
{

// Followed by the process id in the names of both the namespace and the folder. sweepLeftovers()
// reads the id back from there, so the two uses must stay in step.
constexpr const char* prefix = "selvane-dnssd-";

std::string findProgram(const std::string& name)
{
    std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // The system folders are added because the PATH of a test run may lack the sbin ones, where
    // daemons are often installed. They come last, so a program found through PATH wins.
    path += ":/usr/sbin:/sbin:/usr/bin:/bin";
    std::stringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        // An empty PATH entry would mean the current folder; it is passed over.
        if (folder.empty())
            continue;
        const auto candidate = fs::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A file that is missing or cannot be opened gives an empty string, so callers can poll a log
// before the daemon has created it.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

/** Starts a program with its output going to a file. It gets SIGKILL when this thread's process
    ends, so a crashed test leaves no daemon behind. */
pid_t spawn(const std::vector<std::string>& arguments, const std::string& outputPath)
{
    // execv() wants pointers to writable, null-terminated text. The copies own that text, and the
    // pointer list is finished before the fork, because allocating memory in the child of a
    // threaded process could deadlock.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (auto& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Close-on-exec drops this descriptor in the started program; the duplicates on stdout and
    // stderr do not carry the flag and stay open.
    const int output = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (output < 0)
        return -1;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        // Only async-signal-safe calls from here to exec.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl() took effect, no death signal would come. A changed
        // parent id shows that case, and the child ends itself.
        if (::getppid() != parent)
            ::_exit(127);
        // The signal mask survives exec. A SIGTERM blocked in the test's thread would stay blocked
        // in the daemon, and end() would have to wait for its SIGKILL.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL); // the test program ignores it; the daemons must not inherit that
        ::dup2(output, STDOUT_FILENO);
        ::dup2(output, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output);
    // This is -1 when the fork failed. A program that could not be executed still gives a valid id
    // and then exits with 127.
    return pid;
}

/** Runs a program to its end; returns its exit code (-1 when it could not run or was killed). */
int run(const std::vector<std::string>& arguments, const std::string& outputPath,
        std::string* output = nullptr)
{
    const auto pid = spawn(arguments, outputPath);
    if (pid < 0)
        return -1;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // waitpid() gives 0 while the child still runs. Polling it, rather than blocking, lets the
    // 20-second limit apply.
    while (::waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    if (output != nullptr)
        *output = readFile(outputPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Also collects a child that has ended, so no zombie stays behind. Later calls for the same id
// then get -1 from waitpid() and still answer false.
bool isAlive(pid_t pid)
{
    return pid > 0 && ::waitpid(pid, nullptr, WNOHANG) == 0;
}

/** Ends a daemon: SIGTERM, then SIGKILL if it lingers. */
void end(pid_t& pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int status = 0;
    // A child that isAlive() has already collected gives -1 here, which ends the loop at once.
    while (::waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    // Marks the daemon as ended, so a second call returns at the top.
    pid = -1;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        // One last look after the deadline: the condition may have become true during the final
        // sleep.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

/** Deletes namespaces and folders whose process is gone. */
void sweepLeftovers(const std::string& ip)
{
    const auto ownerIsGone = [](const std::string& name)
    {
        // "selvane-dnssd-4711" gives 4711. A name without a number gives 0 and is left alone, and
        // so is one whose process exists.
        const auto pid = std::atoi(name.substr(std::string(prefix).size()).c_str());
        if (pid <= 0)
            return false;
        // Signal 0 sends nothing and just tests for the process. ESRCH alone counts as gone; a
        // refusal for lack of permission means that the process exists.
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        // A killed process whose parent has not collected it yet is gone as well.
        const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // The line reads like "4711 (name) Z 1 ...". The name may itself hold brackets, so the
        // search is for the last one, and the state letter stands two characters after it.
        const auto close = stat.rfind(')');
        return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
    };
    std::error_code error;
    // With the error code given, a missing /run/netns yields no entries instead of an exception.
    for (const auto& entry : fs::directory_iterator("/run/netns", error))
    {
        const auto name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && ownerIsGone(name))
            run({ip, "netns", "del", name}, "/dev/null");
    }
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error))
    {
        const auto name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && ownerIsGone(name))
            fs::remove_all(entry.path(), error);
    }
}

} // namespace

AvahiSandbox::AvahiSandbox(bool startAvahi)
    : namespaceName(prefix + std::to_string(::getpid()))
    , folder((fs::temp_directory_path() / namespaceName).string())
{
    // Saved before start() overwrites it. The flag keeps "not set" apart from "set but empty", so
    // stop() can restore either.
    if (const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS"); address != nullptr)
    {
        hadBusAddress = true;
        previousBusAddress = address;
    }
    // A failed start may leave a namespace, a folder or a running bus, so it is cleaned up at
    // once. The problem text is kept for getProblem().
    ready = start(startAvahi);
    if (!ready)
        stop();
}

AvahiSandbox::~AvahiSandbox()
{
    stop();
}

bool AvahiSandbox::isRequired()
{
    // Either variable is enough: with SELVANE_REQUIRE_AVAHI=0 and CI=true the answer is true.
    // Unset, empty, "0" and "false" do not count; the comparison heeds case, so "False" does.
    for (const char* name : {"SELVANE_REQUIRE_AVAHI", "CI"})
        if (const char* value = std::getenv(name);
            value != nullptr && *value != '\0' && std::string(value) != "0" && std::string(value) != "false")
            return true;
    return false;
}

// Returns false so that start() can store the reason and leave in one statement. Log text must be
// part of the reason already, since stop() deletes the folder with the logs.
bool AvahiSandbox::fail(const std::string& why)
{
    problem = why;
    return false;
}

bool AvahiSandbox::start(bool startAvahi)
{
    if (::geteuid() != 0)
        return fail("making a network namespace needs root (CAP_SYS_ADMIN)");
    const auto ip = findProgram("ip");
    const auto busDaemon = findProgram("dbus-daemon");
    const auto avahiDaemon = findProgram("avahi-daemon");
    const auto shell = findProgram("sh");
    if (ip.empty() || busDaemon.empty() || avahiDaemon.empty() || shell.empty())
        return fail("ip (iproute2), dbus-daemon (dbus) or avahi-daemon (avahi-daemon) is not installed");

    sweepLeftovers(ip);
    std::error_code error;
    // An earlier sandbox of this process used the same path, and create_directories() returns
    // false for a folder that already exists.
    fs::remove_all(folder, error);
    if (!fs::create_directories(folder, error))
        return fail("cannot make the folder " + folder);

    std::string output;
    if (run({ip, "netns", "add", namespaceName}, folder + "/ip.log", &output) != 0)
        return fail("ip netns add failed (no privilege for namespaces?): " + output);
    // Set after the add has succeeded, so stop() does not try to delete a namespace that was not
    // made.
    namespaceMade = true;
    if (run({ip, "netns", "exec", namespaceName, ip, "link", "set", "lo", "up"}, folder + "/ip.log",
            &output) != 0)
        return fail("cannot bring up loopback in the namespace: " + output);

    // A socket file is reached through the file system, which a network namespace does not divide.
    // This is how the test process can use the bus from outside.
    const auto socketPath = folder + "/system_bus_socket";
    std::ofstream(folder + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>system</type>\n"
           "  <listen>unix:path="
        << socketPath
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow own=\"*\"/>\n"
           "    <allow send_destination=\"*\"/>\n"
           "    <allow receive_sender=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";

    // Avahi leaves loopback alone unless it is allowed by name.
    std::ofstream(folder + "/avahi-daemon.conf") << "[server]\n"
                                                    "host-name=selvane-test\n"
                                                    "use-ipv4=yes\n"
                                                    "use-ipv6=no\n"
                                                    "allow-interfaces=lo\n"
                                                    "enable-dbus=yes\n"
                                                    "ratelimit-interval-usec=1000000\n"
                                                    "ratelimit-burst=1000\n"
                                                    "[wide-area]\n"
                                                    "enable-wide-area=no\n"
                                                    "[publish]\n"
                                                    "publish-hinfo=no\n"
                                                    "publish-workstation=no\n";

    // "ip netns exec" turns into the program it runs, and --nofork keeps the bus in that process,
    // so busPid is the bus itself. A daemon that forked away would look dead to isAlive().
    busPid = spawn({ip, "netns", "exec", namespaceName, busDaemon, "--nofork", "--nopidfile", "--nosyslog",
                    "--config-file=" + folder + "/bus.conf"},
                   folder + "/dbus.log");
    // The wait also ends when the bus dies, so a bad start does not cost the full 10 seconds. The
    // second check tells the two endings apart.
    if (!waitFor([&] { return fs::exists(socketPath) || !isAlive(busPid); }, 10s) || !isAlive(busPid))
        return fail("the private D-Bus did not start: " + readFile(folder + "/dbus.log"));

    // Our own DNS-SD calls and the daemon find the bus here. The D-Bus library reads this once per
    // process, which is why the path is the same for every sandbox of this process.
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socketPath).c_str(), 1);

    if (!startAvahi)
        return true;

    // The daemon's pid file and socket live in /run/avahi-daemon: give it a /run of its own (the
    // namespace's mount table is private), so it never meets the host's daemon.
    avahiPid = spawn({ip, "netns", "exec", namespaceName, shell, "-c",
                      "mount -t tmpfs tmpfs /run && exec " + avahiDaemon + " -f " + folder +
                          "/avahi-daemon.conf --no-drop-root --no-chroot --no-rlimits --no-proc-title"},
                     folder + "/avahi.log");
    // The shell's exec above makes the daemon take over the shell's process, so avahiPid can be
    // watched and ended like busPid. Readiness is read from the log, where the daemon reports the
    // end of its start-up.
    const auto avahiLog = folder + "/avahi.log";
    if (!waitFor(
            [&] {
                return readFile(avahiLog).find("Server startup complete") != std::string::npos ||
                       !isAlive(avahiPid);
            },
            15s) ||
        !isAlive(avahiPid))
        return fail("avahi-daemon did not start: " + readFile(avahiLog));
    return true;
}

// Runs after a failed start and again from the destructor, so each step must bear repeating: ended
// daemons have the id -1 and a deleted namespace clears its flag. Avahi goes before the bus it is
// connected to, and both go before the namespace they live in.
void AvahiSandbox::stop()
{
    end(avahiPid);
    end(busPid);
    if (namespaceMade)
    {
        if (const auto ip = findProgram("ip"); !ip.empty())
            run({ip, "netns", "del", namespaceName}, "/dev/null");
        namespaceMade = false;
    }
    std::error_code error;
    fs::remove_all(folder, error);
    if (hadBusAddress)
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", previousBusAddress.c_str(), 1);
    else
        ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// A log that does not exist adds nothing, so without Avahi its heading stands alone.
std::string AvahiSandbox::daemonOutput() const
{
    return "--- dbus-daemon ---\n" + readFile(folder + "/dbus.log") + "--- avahi-daemon ---\n" +
           readFile(folder + "/avahi.log");
}

} // namespace selvane::test

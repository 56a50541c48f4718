/*
 * Decides which start of the program is the running one and carries text from later starts to it.
 * claim takes a file lock and then opens a Unix socket beside it; handOver connects to that
 * socket, writes its text and closes, and the close marks the end of the text. After
 * startListening, a thread in run accepts one client at a time and passes each text to the
 * callback on that thread. stopListening wakes the thread through a pipe and joins it. The lock
 * alone decides who is first; the socket file is only the way to reach that program.
 */
#include "app/instance/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace selvane
{

namespace
{

// Shared by both ends: handOver cuts longer text to this size, and run drops a text that exceeds
// it.
constexpr std::size_t maximumTextSize = 64 * 1024;

// The name becomes part of a file name, so "/" and "." are refused: "../x" falls back to
// "default".
bool isValidName(const char* text)
{
    const auto length = std::strlen(text);
    if (length == 0 || length > 40)
        return false;
    for (std::size_t i = 0; i < length; ++i)
    {
        const auto c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    }
    return true;
}

bool makeSocketAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The closing zero must fit as well: with Linux's 108 bytes, a path of 107 characters fits and
    // one of 108 does not.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// send may take only part of the data: if 4,000 of 10,000 bytes go, the loop continues with the
// other 6,000. MSG_NOSIGNAL turns a closed peer into a false result; without it the SIGPIPE would
// end the process.
bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto written = ::send(fd, data, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string SingleInstance::instanceName()
{
    const auto* name = std::getenv(nameVariable);
    return name != nullptr && isValidName(name) ? std::string(name) : std::string("default");
}

std::string SingleInstance::runtimeFolder()
{
    std::string folder;
    if (const auto* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        folder = std::string(runtime) + "/selvane-lumeno";
    else
        folder = "/tmp/selvane-lumeno-" + std::to_string(::getuid());

    // Makes only the last level, so the parent must exist. A folder from an earlier run gives
    // EEXIST and is checked below like a new one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // A folder someone else made (in /tmp) or opened up must not carry our socket.
    struct stat info
    {
    };
    // lstat looks at the entry itself, so a symbolic link is refused even if it leads to a good
    // folder. Mode 0700 leaves nothing under the mask 0077; mode 0750 leaves 0050 and is refused.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 0077) != 0)
        return {};
    return folder;
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::string& name)
{
    const auto folder = runtimeFolder();
    if (folder.empty())
        return nullptr;
    const auto lockPath = folder + "/" + name + ".lock";
    const auto socketPath = folder + "/" + name + ".socket";

    // O_CLOEXEC matters for the lock: a child program that inherited the descriptor would keep the
    // lock held after this process ended.
    const auto lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd < 0)
        return nullptr;
    // LOCK_NB makes a later start fail at once instead of waiting for the first to end.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(lockFd);
        return nullptr;
    }

    // We hold the lock: a socket file left there is from a run that ended without tidying up.
    ::unlink(socketPath.c_str());
    sockaddr_un address{};
    const auto listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0 || !makeSocketAddress(socketPath, address) ||
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listenFd, 16) != 0)
    {
        // Still the only instance: it runs, it only cannot take hand-overs.
        if (listenFd >= 0)
            ::close(listenFd);
        // With -1 and an empty path, startListening does nothing and the destructor leaves the
        // socket path alone, while the lock stays held.
        return std::unique_ptr<SingleInstance>(new SingleInstance(lockFd, -1, {}));
    }
    return std::unique_ptr<SingleInstance>(new SingleInstance(lockFd, listenFd, socketPath));
}

bool SingleInstance::handOver(const std::string& name, const std::string& text)
{
    const auto folder = runtimeFolder();
    if (folder.empty())
        return false;
    sockaddr_un address{};
    if (!makeSocketAddress(folder + "/" + name + ".socket", address))
        return false;

    // The first start may be between taking its lock and listening: try for a few seconds.
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        // Each attempt takes a new socket, as one whose connect failed is not reliably usable
        // again. 50 attempts with 100 ms between them make about five seconds.
        const auto fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        {
            // True means the system took all the bytes, not that the first start has acted on
            // them.
            const auto sent = writeAll(fd, text.data(), std::min(text.size(), maximumTextSize));
            ::close(fd);
            return sent;
        }
        ::close(fd);
        ::usleep(100 * 1000);
    }
    return false;
}

SingleInstance::SingleInstance(int lock, int listen, std::string path)
    : lockFd(lock)
    , listenFd(listen)
    , socketPath(std::move(path))
{
}

// The order matters: the thread must be gone before the descriptor it polls is closed, and the
// socket file before the lock is released. Otherwise a new start could claim the name and have its
// fresh socket file deleted here.
SingleInstance::~SingleInstance()
{
    stopListening();
    if (listenFd >= 0)
    {
        ::close(listenFd);
        ::unlink(socketPath.c_str());
    }
    if (lockFd >= 0)
        ::close(lockFd); // releases the lock
}

void SingleInstance::startListening(std::function<void(std::string)> callback)
{
    // A second call while the thread runs is ignored, and the first callback stays.
    if (listenFd < 0 || thread.joinable())
        return;
    if (::pipe2(wakeFds, O_CLOEXEC) != 0)
        return;
    // Set before the thread starts, because run reads it without a lock.
    onText = std::move(callback);
    thread = std::thread([this] { run(); });
}

// Must not be called from the callback: that runs on the listening thread, which cannot join
// itself. A client being read at that moment is finished first, including its callback.
void SingleInstance::stopListening()
{
    if (!thread.joinable())
        return;
    const char stop = 's';
    (void)::write(wakeFds[1], &stop, 1);
    thread.join();
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    // Cleared so that startListening can open a new pipe later.
    wakeFds[0] = wakeFds[1] = -1;
}

void SingleInstance::run()
{
    for (;;)
    {
        // The poll has no timeout; the pipe's read end is there so that stopListening can end the
        // wait.
        pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakeFds[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before the socket, so a stop wins over a client that is waiting at the same
        // time.
        if (fds[1].revents != 0)
            return;
        if ((fds[0].revents & POLLIN) == 0)
            continue;

        const auto client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        // A client that sends nothing must not hold up the next: two seconds to say its piece.
        timeval timeout{2, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        std::string text;
        char buffer[4096];
        for (;;)
        {
            const auto got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is the sender's close. A receive timeout comes back negative and ends the loop
            // too, and what has arrived so far, even nothing, still goes to the callback.
            if (got <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(got));
            // Bounds the memory one client can use: the text passes the limit by at most one
            // buffer. Exactly 65,536 bytes are delivered; 65,537 are dropped below.
            if (text.size() > maximumTextSize)
                break;
        }
        ::close(client);
        if (text.size() <= maximumTextSize && onText)
            onText(std::move(text));
    }
}

} // namespace selvane

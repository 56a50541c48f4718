/*
 * Captures the calling thread's return addresses with backtrace and turns them into text, one line
 * per frame. Capturing and formatting are separate steps: the first gives plain addresses, and the
 * module names are looked up with dladdr only when the text is made.
 */
#include "common/terminate/StackTrace.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace selvane
{
namespace
{

constexpr int firstCapacity = 128;
constexpr std::size_t maxModulePath = 259;

std::string executablePath()
{
    // readlink adds no terminating null, so the string is built from the returned length.
    char buffer[PATH_MAX + 1] = {};
    const auto length = readlink("/proc/self/exe", buffer, PATH_MAX);
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

std::string moduleFileOf(void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == 0)
        return {};
    std::string path = info.dli_fname;
    // The main program is named as it was started, often relative.
    if (path.front() != '/' || path == "/proc/self/exe")
        path = executablePath();
    if (path.size() > maxModulePath)
        path.resize(maxModulePath);
    return path;
}

// Copies addresses until `count` or the first null one, whichever comes first.
std::vector<void*> keepUpToNull(void* const* frames, int count)
{
    std::vector<void*> result;
    for (int i = 0; i < count && frames[i] != nullptr; ++i)
        result.push_back(frames[i]);
    return result;
}

} // namespace

std::vector<void*> captureStackTrace(int skip) noexcept
{
    try
    {
        constexpr int maxSkip = 16;
        // The innermost address lies in this function, so a skip of 1 drops two: this function and
        // its caller. Values outside 0 to 16 are clamped, which keeps the stack buffer large
        // enough.
        const int skipped = std::clamp(skip, 0, maxSkip) + 1; // and this function's own frame
        void* small[firstCapacity + maxSkip + 1];
        int count = backtrace(small, firstCapacity + skipped);
        // Only a count below the space offered proves that the trace is whole; a full buffer may
        // have cut it off, so larger ones are tried below, 256 frames first, then 512 and so on.
        if (count < firstCapacity + skipped)
            return count > skipped ? keepUpToNull(small + skipped, count - skipped) : std::vector<void*>{};

        for (std::size_t capacity = 256;; capacity *= 2)
        {
            auto buffer = std::make_unique<void*[]>(capacity + static_cast<std::size_t>(skipped));
            count = backtrace(buffer.get(), static_cast<int>(capacity) + skipped);
            if (count < static_cast<int>(capacity) + skipped)
                return count > skipped ? keepUpToNull(buffer.get() + skipped, count - skipped)
                                       : std::vector<void*>{};
        }
    }
    catch (...)
    {
        return {};
    }
}

std::string stackTraceToString(const std::vector<void*>& frames)
{
    std::string text;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        // Large enough for the longest head: 20 digits of frame number, 4 characters, 16 address
        // digits and the null make 41. Frame 3 at 0x7f12 gives " 3# 0x0000000000007F12".
        char head[48];
        std::snprintf(head, sizeof(head), "%s%zu# 0x%016" PRIXPTR, i < 10 ? " " : "", i,
                      reinterpret_cast<std::uintptr_t>(frames[i]));
        text += head;
        if (const auto module = moduleFileOf(frames[i]); !module.empty())
            text += " in " + module;
        text += "\n";
    }
    return text;
}

} // namespace selvane

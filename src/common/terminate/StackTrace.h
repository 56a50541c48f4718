#pragma once

#include <string>
#include <vector>

namespace selvane
{

/** Return addresses of the calling thread, innermost first, up to the first null address.
    `skip` leaves out that many of the innermost frames. Never throws: a failure gives an
    empty list. */
std::vector<void*> captureStackTrace(int skip = 1) noexcept;

/** One line per frame: the frame number (a leading space below 10), "# ", "0x" and the
    address as 16 upper-case hexadecimal digits, and " in " with the file of the module
    that holds the address when it is known. */
std::string stackTraceToString(const std::vector<void*>& frames);

} // namespace selvane

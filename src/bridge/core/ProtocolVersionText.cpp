/*
 * Splits a version text at its first point, reads both halves as integers and puts the pair to the
 * protocol's own compatibility rule. A text that cannot be read becomes an empty optional, which
 * the check turns into false.
 */
#include "bridge/core/ProtocolVersionText.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace selvane
{
namespace
{

/** std::stoi's reading without its exceptions. */
std::optional<int> parseInt(const std::string& part)
{
    const char* begin = part.c_str();
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE would otherwise refuse a good number.
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

std::optional<v2::CoreConnection::ProtocolVersion> parseProtocolVersion(const std::string& text)
{
    const auto point = text.find('.');
    if (text.empty() || point == std::string::npos)
        return std::nullopt;
    const auto major = parseInt(text.substr(0, point));
    // Reading stops at a second point, so "1.2.3" gives 1 and 2.
    const auto minor = parseInt(text.substr(point + 1));
    if (!major || !minor)
        return std::nullopt;
    // Only the low 16 bits survive: "65537.0" becomes 1.0.
    return v2::CoreConnection::ProtocolVersion{static_cast<std::uint16_t>(*major),
                                               static_cast<std::uint16_t>(*minor)};
}

bool isCompatibleProtocolVersion(const std::string& text)
{
    const auto version = parseProtocolVersion(text);
    return version.has_value() && v2::CoreConnection::ProtocolCompatibility{}.isCompatible(
                                      v2::CoreConnection::getCurrentProtocolVersion(), *version);
}

} // namespace selvane

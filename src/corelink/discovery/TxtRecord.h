#pragma once

// TXT records of DNS-SD: a sequence of items, each a length byte and that many bytes of
// "key=value" (or a bare "key"). Records come from the network, so reading checks every length
// and every value before it is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace selvane::ServiceDiscovery
{

/** The values a Core announces; a key missing from the record (or refused) gives the empty text. */
struct TxtValues
{
    std::string version;
    std::string name;
    std::string description;
    std::string protocolVersion;

    bool operator==(const TxtValues&) const = default;
};

/** Reads the four known keys (exact, case-sensitive); other keys are ignored. A key given more
    than once takes its first value. An item running past the end of the record ends the
    reading; a value that is not valid UTF-8 or holds control characters is refused. Every
    refusal is logged. */
TxtValues parseTxtRecord(const std::vector<std::uint8_t>& record);

/** Builds a record from key and value pairs. Each key must be non-empty and hold no "=", and each
    "key=value" item must fit in 255 bytes (contract checks: these are the program's own texts). */
std::vector<std::uint8_t> makeTxtRecord(const std::vector<std::pair<std::string, std::string>>& items);

/** True for a text that may be taken from the network: at most maxBytes long, valid UTF-8
    (no overlong forms or surrogates), and free of control characters (including NUL). */
bool isUsableText(std::string_view text, std::size_t maxBytes);

} // namespace selvane::ServiceDiscovery

/*
 * Converts between the byte form of a TXT record and the texts a Core announces. parseTxtRecord
 * walks the length-prefixed items and passes the value of a known key through isUsableText before
 * storing it, while makeTxtRecord writes the same layout from pairs.
 */
#include "corelink/discovery/TxtRecord.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "common/text/Utf8.h"

namespace selvane::ServiceDiscovery
{

bool isUsableText(std::string_view text, std::size_t maxBytes)
{
    if (text.size() > maxBytes)
        return false;
    for (std::size_t i = 0; i < text.size();)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return false;
        const auto length = utf8SequenceLength(text, i);
        // A length of zero marks an invalid sequence; going on with it would also leave i
        // unchanged and loop forever.
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

TxtValues parseTxtRecord(const std::vector<std::uint8_t>& record)
{
    TxtValues values;
    bool seenVersion = false, seenName = false, seenDescription = false, seenProtocolVersion = false;

    std::size_t position = 0;
    while (position < record.size())
    {
        const std::size_t length = record[position++];
        // Subtracting avoids overflow, as position is at most the record's size here. With the
        // bytes 5, 'a', 'b', position is 1 and 5 > 2 ends the loop; values read earlier are kept.
        if (length > record.size() - position)
        {
            LOG_ERROR("Refused the rest of a TXT record: an item of {} bytes runs past its end", length);
            break;
        }
        const std::string_view item(reinterpret_cast<const char*>(record.data() + position), length);
        position += length;

        // The first "=" splits the item, so a value may itself contain "=". A bare key gives an
        // empty value.
        const auto equals = item.find('=');
        const auto key = item.substr(0, equals);
        const auto value = equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);

        std::string* target = nullptr;
        bool* seen = nullptr;
        if (key == "version")
            target = &values.version, seen = &seenVersion;
        else if (key == "name")
            target = &values.name, seen = &seenName;
        else if (key == "description")
            target = &values.description, seen = &seenDescription;
        else if (key == "protocolVersion")
            target = &values.protocolVersion, seen = &seenProtocolVersion;
        // The key is marked as seen before its value is checked, so a refused first value is not
        // replaced by a later duplicate.
        if (target == nullptr || *seen)
            continue;
        *seen = true;

        if (!isUsableText(value, 255))
        {
            LOG_ERROR("Refused the TXT value of \"{}\": not a valid text", key);
            continue;
        }
        target->assign(value);
    }
    return values;
}

std::vector<std::uint8_t> makeTxtRecord(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::vector<std::uint8_t> record;
    for (const auto& [key, value] : items)
    {
        Expects(!key.empty() && key.find('=') == std::string::npos);
        const auto length = key.size() + 1 + value.size();
        // The length must fit in its single byte. For example, "name" and "A" give the byte 6
        // followed by "name=A".
        Expects(length <= 255);
        record.push_back(static_cast<std::uint8_t>(length));
        record.insert(record.end(), key.begin(), key.end());
        record.push_back('=');
        record.insert(record.end(), value.begin(), value.end());
    }
    return record;
}

} // namespace selvane::ServiceDiscovery

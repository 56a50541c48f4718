#pragma once

// Whether a Core's announced "protocolVersion" text fits this program. The text is read as
// "<major>.<minor>", each part parsed like std::stoi (leading blanks and a sign allowed, digits
// up to the first other character, within the int range), each narrowed to its low 16 bits;
// anything that does not parse is not compatible.

#include "corelink/connection/Protocol.h"

#include <optional>
#include <string>

namespace selvane
{

std::optional<v2::CoreConnection::ProtocolVersion> parseProtocolVersion(const std::string& text);
bool isCompatibleProtocolVersion(const std::string& text);

} // namespace selvane

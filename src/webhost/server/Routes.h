#pragma once

// The bridge server's own addresses. They share a prefix that no page file uses.

#include <string_view>

namespace selvane::web::routes
{

inline constexpr std::string_view prefix = "/__selvane__/";
/** Followed by a one-time token: sets the session cookie and redirects to "/". */
inline constexpr std::string_view boot = "/__selvane__/boot/";
/** The page's bridge script. */
inline constexpr std::string_view script = "/__selvane__/bridge.js";
/** The Server-Sent Events stream of call results and events. */
inline constexpr std::string_view events = "/__selvane__/events";
/** A POST of one native call. */
inline constexpr std::string_view invoke = "/__selvane__/invoke";

} // namespace selvane::web::routes

#pragma once

// The checks every request to the bridge server passes before anything else is done with it.
// Any local program can reach a loopback port, and a web page in any browser on this machine can
// make requests to it (directly, or by DNS rebinding a name of its own to 127.0.0.1), so:
// - the session cookie proves the request comes from a browser that opened the boot address;
// - the Host header must name this server exactly (a rebound name fails here);
// - a POST must carry this server's own Origin (a page of another origin on this host fails).

#include <boost/beast/http/fields.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace selvane::web
{

/** The name of the session cookie. */
inline constexpr std::string_view sessionCookieName = "selvane-bridge";

/** Hex text of `byteCount` bytes from the system's random source. */
std::string randomHex(std::size_t byteCount);

/** Compares without stopping at the first difference, so the time taken tells nothing of where
    two texts of the same length differ. */
bool constantTimeEquals(std::string_view a, std::string_view b);

/** True when one of the Cookie headers holds the session cookie with exactly this value. */
bool hasSessionCookie(const boost::beast::http::fields& headers, std::string_view secret);

struct GuardSettings
{
    std::string host;   // "127.0.0.1:<port>"
    std::string origin; // "http://127.0.0.1:<port>"
    std::string secret;
};

enum class CookieRule
{
    required,
    notNeeded // the boot address, which is how a browser gets the cookie
};

/** Nothing when the request may go on; otherwise why it is refused (never the secret). */
std::optional<std::string> findRefusal(const boost::beast::http::fields& headers, bool isPost,
                                       CookieRule cookieRule, const GuardSettings& settings);

/** A request target fit for a log line: at most 200 characters, bytes outside printable
    ASCII shown as '?'. */
std::string printableTarget(std::string_view target);

} // namespace selvane::web

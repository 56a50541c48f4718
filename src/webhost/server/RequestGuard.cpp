/*
 * Makes random hex texts and decides from a request's headers whether it may go on. findRefusal
 * tests Host, then Origin for a POST, then the cookie if the rule asks for it, and the first
 * failure gives the reason. The cookie test goes through each Cookie header and each pair in it,
 * and compares values with constantTimeEquals. The expected values come from the caller, and no
 * state is kept.
 */
#include "webhost/server/RequestGuard.h"

#include <cerrno>
#include <stdexcept>
#include <sys/random.h>
#include <vector>

namespace selvane::web
{
namespace http = boost::beast::http;

// Each byte becomes two digits, so 32 bytes give 64 characters and 0 bytes an empty text.
std::string randomHex(std::size_t byteCount)
{
    std::vector<unsigned char> bytes(byteCount);
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for, or be interrupted by a signal before giving
    // any; the loop goes on from what is filled.
    while (filled < byteCount)
    {
        const auto got = getrandom(bytes.data() + filled, byteCount - filled, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("no random bytes from the system");
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(byteCount * 2);
    for (const auto b : bytes)
    {
        text += hex[b >> 4];
        text += hex[b & 0xF];
    }
    return text;
}

bool constantTimeEquals(std::string_view a, std::string_view b)
{
    // Texts of different length are told apart at once; the loop below needs equal lengths to
    // index both.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

namespace
{

// Shortens the view and copies nothing, so the result points into the caller's text.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool headerHoldsCookie(std::string_view header, std::string_view secret)
{
    // In the loop, found stands to the right of ||, so the comparison still runs after a match.
    bool found = false;
    while (!header.empty())
    {
        const auto end = header.find(';');
        const auto pair = trim(header.substr(0, end));
        // Moves on before the continue below, which would otherwise loop forever on a skipped
        // pair. For "a=1; selvane-bridge=x" the second round sees " selvane-bridge=x", and trim
        // removes the space.
        header = end == std::string_view::npos ? std::string_view{} : header.substr(end + 1);
        const auto equals = pair.find('=');
        // The first '=' splits the pair, so a value may itself contain '='.
        if (equals == std::string_view::npos || trim(pair.substr(0, equals)) != sessionCookieName)
            continue;
        // Every candidate is compared in full: no early way out.
        found = constantTimeEquals(trim(pair.substr(equals + 1)), secret) || found;
    }
    return found;
}

/** The one value of a header that must appear once; nothing when absent or repeated. */
std::optional<std::string_view> singleHeader(const http::fields& headers, http::field field)
{
    const auto [first, last] = headers.equal_range(field);
    // With two Host lines, one could match while the other names something else, so a repeat
    // counts as absent.
    if (first == last || std::next(first) != last)
        return std::nullopt;
    return std::string_view(first->value().data(), first->value().size());
}

} // namespace

bool hasSessionCookie(const http::fields& headers, std::string_view secret)
{
    bool found = false;
    const auto [first, last] = headers.equal_range(http::field::cookie);
    for (auto header = first; header != last; ++header)
        found = headerHoldsCookie(std::string_view(header->value().data(), header->value().size()), secret) ||
                found;
    return found;
}

std::optional<std::string> findRefusal(const http::fields& headers, bool isPost, CookieRule cookieRule,
                                       const GuardSettings& settings)
{
    const auto host = singleHeader(headers, http::field::host);
    if (!host || *host != settings.host)
        return std::string("the Host header does not name this server");
    // Browsers send no Origin with an ordinary page load, so a GET is not held to it.
    if (isPost)
    {
        const auto origin = singleHeader(headers, http::field::origin);
        if (!origin || *origin != settings.origin)
            return std::string("the Origin header is not this server's");
    }
    if (cookieRule == CookieRule::required && !hasSessionCookie(headers, settings.secret))
        return std::string("no valid session cookie");
    return std::nullopt;
}

std::string printableTarget(std::string_view target)
{
    constexpr std::size_t maxLength = 200;
    std::string text;
    for (const char c : target.substr(0, maxLength))
        text += (c >= 0x20 && c < 0x7F) ? c : '?';
    if (target.size() > maxLength)
        text += "...";
    return text;
}

} // namespace selvane::web

/*
 * Splits OSC addresses into segments, turns a segment into a target, extracts numbers from
 * messages and drains an action queue. Repeated popFirstSegment calls walk an address from left to
 * right, and parseTargetSegment accepts a segment as it comes off, leading slash included.
 */
#include "osc/OSCUtils.h"

#include "common/contracts/Contracts.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace selvane::osc
{

std::string_view popFirstSegment(std::string_view& address)
{
    Expects(address.empty() || address[0] == '/');

    if (address.empty())
        return {};

    // The search starts at 1 to pass the leading slash. What remains is empty or begins with "/",
    // as the next call expects: "//a" gives "/" and leaves "/a".
    const auto end = address.find('/', 1);
    if (end == std::string_view::npos)
    {
        const auto segment = address;
        address = {};
        return segment;
    }
    const auto segment = address.substr(0, end);
    address.remove_prefix(end);
    return segment;
}

std::optional<Target> parseTargetSegment(std::string_view segment)
{
    if (!segment.empty() && segment.front() == '/')
        segment.remove_prefix(1);

    // With a digit certain to come first, from_chars below can fail only by overflow.
    if (segment.empty() || segment.front() < '0' || segment.front() > '9')
        return Target(std::in_place_index<1>, segment);

    int number = 0;
    const auto [end, error] = std::from_chars(segment.data(), segment.data() + segment.size(), number);
    if (error != std::errc())
        return std::nullopt; // digits beyond int
    return Target(std::in_place_index<0>, number);
}

std::vector<float> collectNumbers(const juce::OSCMessage& message)
{
    // Skipped arguments leave no gap: ("a", 1.5, 2) gives {1.5, 2}, so an index here need not
    // match the argument's position.
    std::vector<float> numbers;
    numbers.reserve(static_cast<std::size_t>(message.size()));
    for (const auto& argument : message)
    {
        if (argument.isFloat32())
        {
            if (const auto value = argument.getFloat32(); std::isfinite(value))
                numbers.push_back(value);
        }
        else if (argument.isInt32())
            numbers.push_back(static_cast<float>(argument.getInt32()));
    }
    return numbers;
}

std::optional<int> truncateToInt(float value)
{
    const auto wide = static_cast<double>(value);
    // Both bounds are exact doubles; NaN fails the test.
    if (!(wide > -2147483649.0 && wide < 2147483648.0))
        return std::nullopt;
    return static_cast<int>(wide);
}

std::string addressText(const juce::OSCMessage& message)
{
    // The caller owns this string; segments cut from it as views are valid only while it lives.
    return message.getAddressPattern().toString().toStdString();
}

std::size_t drainActions(LockedQueue<Action>& queue, ActionProcessor& processor, std::size_t maxActions)
{
    std::size_t applied = 0;
    // The limit is tested before the take, so no action leaves the queue without being applied.
    while (applied < maxActions)
    {
        auto action = queue.tryPop();
        if (!action)
            break;
        processor.process(*action);
        ++applied;
    }
    return applied;
}

} // namespace selvane::osc

#pragma once

#include <chrono>
#include <functional>

namespace selvane::test
{

using namespace std::chrono_literals;

/** Runs the message loop until the condition holds or the time is up; returns the condition. */
bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 5000ms);

/** Runs the message loop for the given time. */
void pumpFor(std::chrono::milliseconds duration);

} // namespace selvane::test

#pragma once

namespace selvane
{

/** Replaces the standard terminate handler: logs that terminate was called, the exception
    if there is one and a stack trace, writes the log out, stops the logger and aborts. */
class TerminateHandler
{
public:
    static TerminateHandler& instance();

    void install();

    [[noreturn]] static void handleTerminate();

private:
    TerminateHandler() = default;
};

} // namespace selvane

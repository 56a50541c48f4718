/*
 * Logs as much as it can about why the program is dying, then aborts. Reporting, flushing and
 * stopping the logger run in that order, each in its own try block, so a failure in one does not
 * keep the next from running.
 */
#include "common/terminate/TerminateHandler.h"

#include "common/log/Log.h"
#include "common/terminate/StackTrace.h"

#include <cstdlib>
#include <exception>
#include <stdexcept>

namespace selvane
{

TerminateHandler& TerminateHandler::instance()
{
    static TerminateHandler handler;
    return handler;
}

void TerminateHandler::install()
{
    std::set_terminate(&TerminateHandler::handleTerminate);
}

void TerminateHandler::handleTerminate()
{
    try
    {
        LOG_CRITICAL("std::terminate was called.");

        // Null when terminate was called without an exception being handled.
        if (auto current = std::current_exception())
        {
            try
            {
                // An exception_ptr cannot be inspected directly; rethrowing lets the catch clauses
                // sort it by type.
                std::rethrow_exception(current);
            }
            catch (const std::exception& e)
            {
                LOG_CRITICAL("Uncaught exception: {}", std::string(e.what()));
            }
            catch (...)
            {
                LOG_CRITICAL("Unknown uncaught exception.");
            }
        }

        // Checked first so that no trace is captured and formatted for a record that the level
        // would drop.
        if (log::LoggerSingleton::instance().passes(log::levels::critical))
        {
            const auto trace = stackTraceToString(captureStackTrace(1));
            LOG_CRITICAL("Stack trace:\n{}", trace);
        }
    }
    catch (...)
    {
        // The program ends below whatever happened while reporting.
    }

    try
    {
        log::LoggerSingleton::instance().flush();
    }
    catch (...)
    {
    }
    try
    {
        log::LoggerSingleton::instance().stop();
    }
    catch (...)
    {
    }
    std::abort();
}

} // namespace selvane

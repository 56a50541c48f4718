#include "common/contracts/Contracts.h"
#include "common/contracts/GslAssertLogger.h"
#include "common/log/Log.h"

#include <exception>

namespace gsl
{

void fail_fast_assert_handler(const char* expression, const char* message, const char* file, int line)
{
    try
    {
        LOG_CRITICAL("{} IN {} ON LINE {}, FAILED EXPRESSION: {} ", message, file, line, expression);
        selvane::GslAssertLogger::instance().logAll();
    }
    catch (...)
    {
        // Nothing may stop the program from ending here.
    }
    std::terminate();
}

} // namespace gsl

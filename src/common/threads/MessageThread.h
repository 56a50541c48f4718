#pragma once

// The message thread owns every show tree. SELVANE_ASSERT_MESSAGE_THREAD() marks code that must
// run there: in debug and sanitizer builds a call from another thread is a contract failure;
// release builds leave the check out.

#include "common/contracts/Contracts.h"

namespace selvane
{

/** True on JUCE's message thread or a thread holding its lock, and wherever no message manager
    exists (a program or test without one has no message thread to stay on). */
bool isMessageThreadOrNone();

} // namespace selvane

// Debug builds (no NDEBUG) and sanitizer builds check.
#if !defined(NDEBUG) || defined(SELVANE_SANITIZED)
#define SELVANE_CHECK_MESSAGE_THREAD 1
#else
#define SELVANE_CHECK_MESSAGE_THREAD 0
#endif

#if SELVANE_CHECK_MESSAGE_THREAD
#define SELVANE_ASSERT_MESSAGE_THREAD()                                                                      \
    SELVANE_CONTRACT_CHECK(::selvane::isMessageThreadOrNone(), "Not on the message thread")
#else
#define SELVANE_ASSERT_MESSAGE_THREAD() static_cast<void>(0)
#endif

#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

namespace selvane::test
{

/** Gives the GUI tests an X server: when DISPLAY is not set (CI, a terminal without X) it starts
    Xvfb on a display it picks itself and stops it at the end; otherwise it uses the desktop's.
    It is set up before JUCE's environment, so JUCE opens this display. It also makes X
    protocol errors harmless, as JUCE does in an application. */
class XvfbEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

private:
    pid_t server = -1;
};

} // namespace selvane::test

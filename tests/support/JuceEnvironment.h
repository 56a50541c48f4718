#pragma once

#include <gtest/gtest.h>

#include <memory>

namespace juce
{
class ScopedJuceInitialiser_GUI;
}

namespace selvane::test
{

/** Holds JUCE's message manager for the whole test program; the thread that runs the tests
    is the message thread. */
class JuceEnvironment : public ::testing::Environment
{
public:
    JuceEnvironment();
    ~JuceEnvironment() override;
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

} // namespace selvane::test

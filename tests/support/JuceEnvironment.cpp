#include "support/JuceEnvironment.h"

#include <juce_events/juce_events.h>

namespace selvane::test
{

JuceEnvironment::JuceEnvironment() = default;
JuceEnvironment::~JuceEnvironment() = default;

void JuceEnvironment::SetUp()
{
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void JuceEnvironment::TearDown()
{
    juce.reset();
}

} // namespace selvane::test

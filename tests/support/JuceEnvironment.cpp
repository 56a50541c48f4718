#include "support/JuceEnvironment.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace selvane::test
{

namespace
{
JuceEnvironment* current = nullptr;
}

JuceEnvironment::JuceEnvironment() = default;
JuceEnvironment::~JuceEnvironment() = default;

void JuceEnvironment::SetUp()
{
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    current = this;
    // A test that ends its program through exit() skips TearDown: JUCE would then be shut down
    // by the environment's destruction among the static objects, after some of JUCE's own.
    // The exit hook shuts it down first, as the end of main does.
    static const bool hooked = []
    {
        std::atexit(
            []
            {
                if (current != nullptr)
                    current->TearDown();
            });
        return true;
    }();
    static_cast<void>(hooked);
}

void JuceEnvironment::TearDown()
{
    juce.reset();
    current = nullptr;
}

} // namespace selvane::test

/*
 * Forwards change notifications for the MainOSC port and enabled values to onChange, from the
 * registration in each constructor to the removal in its destructor; a notification that arrives
 * while onChange is empty is dropped.
 */
#include "osc/module/MainOscFollowers.h"

namespace selvane
{

Port::Port(const vt::MainOscReader& readerToFollow)
    : reader(readerToFollow)
{
    reader.addListener(this);
}

Port::~Port()
{
    reader.removeListener(this);
}

void Port::propertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    if (property == ids::MainOSC::port && onChange)
        onChange();
}

Enabled::Enabled(const vt::MainOscReader& readerToFollow)
    : reader(readerToFollow)
{
    reader.addListener(this);
}

Enabled::~Enabled()
{
    reader.removeListener(this);
}

void Enabled::propertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    if (property == ids::MainOSC::enabled && onChange)
        onChange();
}

} // namespace selvane

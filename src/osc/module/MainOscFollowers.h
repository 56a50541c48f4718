#pragma once

// The followers through which the main OSC input tracks the show's MainOSC "port" and
// "enabled". The owner sets onChange and calls it once itself to apply the stored value.

#include "model/osc/OscReaders.h"

#include <functional>

namespace selvane
{

/** Calls onChange on every notified change of MainOSC "port" (the value is not compared). */
struct Port : public vt::MainOscReader::Listener
{
    explicit Port(const vt::MainOscReader& readerToFollow);
    ~Port() override;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    /** The stored port; -1 (closed) when it is no port number. */
    int getPort() const { return reader.getPort(); }

    void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    std::function<void()> onChange;
    vt::MainOscReader reader;
};

/** Calls onChange on every notified change of MainOSC "enabled". */
struct Enabled : public vt::MainOscReader::Listener
{
    explicit Enabled(const vt::MainOscReader& readerToFollow);
    ~Enabled() override;
    Enabled(const Enabled&) = delete;
    Enabled& operator=(const Enabled&) = delete;

    bool isEnabled() const { return reader.isEnabled(); }

    void propertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    std::function<void()> onChange;
    vt::MainOscReader reader;
};

} // namespace selvane

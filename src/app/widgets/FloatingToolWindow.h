#pragma once

// A tool window that belongs to a window list: closing it removes it from that list, which
// deletes it.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace selvane
{

class FloatingToolWindow : public juce::DialogWindow
{
public:
    /** The caller adds the window to `windowList`. */
    FloatingToolWindow(const juce::String& title, const juce::String& text,
                       std::unique_ptr<juce::Component> content,
                       juce::OwnedArray<juce::Component>* windowList, bool resizable, int defaultWidth,
                       int defaultHeight, int minWidth, int minHeight, int maxWidth, int maxHeight);

    void paint(juce::Graphics& g) override;
    void closeButtonPressed() override;
    bool escapeKeyPressed() override;

private:
    juce::String text;
    juce::OwnedArray<juce::Component>* windowList;
};

} // namespace selvane

#pragma once

// The application's only window: the system's own title bar around the web UI, which fills it.
// Closing it asks the application to quit, which first offers to save the show.

#include <juce_gui_basics/juce_gui_basics.h>

namespace selvane
{

class MainWindow : public juce::DocumentWindow
{
public:
    /** Makes its content (a WebUiComponent), sizes itself to it, centres and shows itself. */
    explicit MainWindow(juce::String name);
    /** Takes the given content instead (tests). */
    MainWindow(juce::String name, juce::Component* ownedContent);
    ~MainWindow() override;

    void closeButtonPressed() override;

    static constexpr int minimumWidth = 1200;
    static constexpr int minimumHeight = 800;
    static constexpr int maximumWidth = 3000;
    static constexpr int maximumHeight = 1800;
};

} // namespace selvane

#include "app/window/MainWindow.h"

#include "app/webui/WebUiComponent.h"
#include "common/log/Log.h"

namespace selvane
{

MainWindow::MainWindow(juce::String name)
    : MainWindow(std::move(name), nullptr)
{
}

MainWindow::MainWindow(juce::String name, juce::Component* ownedContent)
    : juce::DocumentWindow(name,
                           juce::Desktop::getInstance().getDefaultLookAndFeel().findColour(
                               juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::allButtons, true)
{
    // Before the content: with the system's title bar the window adds no border of its own.
    setUsingNativeTitleBar(true);
    setContentOwned(ownedContent != nullptr ? ownedContent : new WebUiComponent(), true);
    setResizable(true, true);
    setResizeLimits(minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    centreWithSize(getWidth(), getHeight());
    setVisible(true);
    LOG_INFO("The main window is shown");
}

MainWindow::~MainWindow() = default;

void MainWindow::closeButtonPressed()
{
    // The application decides: it may ask to save first, and the window stays on Cancel.
    if (auto* application = juce::JUCEApplication::getInstance())
        application->systemRequestedQuit();
}

} // namespace selvane

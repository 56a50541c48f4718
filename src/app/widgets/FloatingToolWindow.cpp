/*
 * Wraps a content component in a dialog window whose life is tied to a list: the close button and
 * the escape key both end in the list's removeObject, which deletes the window.
 */
#include "app/widgets/FloatingToolWindow.h"

namespace selvane
{

namespace
{
const juce::Colour background(0xFF808080);
}

FloatingToolWindow::FloatingToolWindow(const juce::String& title, const juce::String& textToKeep,
                                       std::unique_ptr<juce::Component> content,
                                       juce::OwnedArray<juce::Component>* list, bool resizable,
                                       int defaultWidth, int defaultHeight, int minWidth, int minHeight,
                                       int maxWidth, int maxHeight)
    : juce::DialogWindow(title, background, true, true, 1.0f)
    , text(textToKeep)
    , windowList(list)
{
    setUsingNativeTitleBar(true);
    setResizable(resizable, resizable);
    setResizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    // The window now owns the content. Passing false keeps it from resizing itself to fit the
    // content, so the default size given next decides.
    setContentOwned(content.release(), false);
    centreAroundComponent(juce::Component::getCurrentlyFocusedComponent(), defaultWidth, defaultHeight);
    setVisible(true);
}

void FloatingToolWindow::paint(juce::Graphics& g)
{
    g.fillAll(background);
}

void FloatingToolWindow::closeButtonPressed()
{
    // Deletes this window when the list holds it; nothing may touch it afterwards.
    if (windowList != nullptr)
        windowList->removeObject(this, true);
}

bool FloatingToolWindow::escapeKeyPressed()
{
    // The window may be gone when this returns, so only a constant follows and no member is
    // touched.
    closeButtonPressed();
    return true;
}

} // namespace selvane

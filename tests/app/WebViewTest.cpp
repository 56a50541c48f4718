// The web view as the program builds it: JUCE's WebBrowserComponent, whose WebKitGTK runs in a
// child process, loading a page in a window on an X display.

#include "support/Pump.h"
#include "support/TempFolder.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace selvane::test;

namespace
{

class RecordingBrowser : public juce::WebBrowserComponent
{
public:
    void pageFinishedLoading(const juce::String& url) override { loaded = url; }

    juce::String loaded;
};

TEST(WebView, LoadsAPageInAWindow)
{
    TempFolder folder;
    const auto page = folder.getFile().getChildFile("page.html");
    ASSERT_TRUE(page.replaceWithText("<html><body style='background:#1B1B1D'>ok</body></html>"));

    juce::DocumentWindow window("web view", juce::Colours::black, 0);
    auto* browser = new RecordingBrowser();
    window.setContentOwned(browser, false);
    window.setSize(400, 300);
    window.setVisible(true);
    browser->goToURL(juce::URL(page).toString(false));

    EXPECT_TRUE(pumpUntil([browser] { return browser->loaded.isNotEmpty(); }, 60000ms))
        << "the web view's child process never finished loading the page";
    EXPECT_TRUE(browser->loaded.endsWith("page.html")) << browser->loaded;
}

} // namespace

// The save question as the program shows it: JUCE's own message box on an X display, asked,
// read and answered the way a user would.

#include "app/dialogs/PlatformSavePrompt.h"
#include "app/support/Gui.h"

#include "support/ChildProcess.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace selvane;
using namespace selvane::test;

namespace
{

// The position of a label decides its code: the first button gives 1, the second 2 and the last 0.
// EachButtonGivesItsCode repeats these labels as literals, so a changed label must be changed
// there too.
const SaveQuestion question{"Save changes?",
                            "Would you like to save your changes before closing the current show?",
                            juce::StringArray{"Yes", "Discard changes", "Cancel"}};

// ask() returns while the box is still open, because the answer comes later through the callback
// as the message loop is pumped. A test acts on the box and then calls waitForAnswer(). A test
// that asks more than once must clear answers before each round, or the earlier code would be
// taken for the new one.
class PlatformSavePromptTest : public ::testing::Test
{
protected:
    /** Asks the question and waits for its box. */
    juce::AlertWindow& ask()
    {
        // Codes are appended, not stored in one variable, so a callback that runs twice shows up
        // as a second entry.
        prompt.ask(question, [this](int code) { answers.push_back(code); });
        EXPECT_TRUE(pumpUntil([] { return findOnDesktop<juce::AlertWindow>() != nullptr; }));
        auto* box = findOnDesktop<juce::AlertWindow>();
        // EXPECT_TRUE above only records the failure. The throw ends the test, since a reference
        // has no null to return.
        if (box == nullptr)
            throw std::runtime_error("no message box appeared");
        return *box;
    }

    /** Waits for the answer and for the box to go. */
    std::optional<int> waitForAnswer()
    {
        // Waiting for the box to go as well keeps the next ask() from finding the old one.
        pumpUntil([this] { return !answers.empty() && findOnDesktop<juce::AlertWindow>() == nullptr; });
        pumpFor(50ms); // a second answer would arrive here
        EXPECT_LE(answers.size(), 1u);
        // With no answer the result is nullopt, which equals no code, so silence is not mistaken
        // for the 0 of a dismissal.
        return answers.empty() ? std::nullopt : std::optional<int>(answers.front());
    }

    void TearDown() override
    {
        // Leave no box behind for the next test.
        if (auto* box = findOnDesktop<juce::AlertWindow>())
        {
            // Tests that only look at the box, or that stop early, leave it open. Pumping here
            // lets a late callback run while answers still exists.
            box->exitModalState(0);
            pumpUntil([] { return findOnDesktop<juce::AlertWindow>() == nullptr; });
        }
    }

    PlatformSavePrompt prompt;
    std::vector<int> answers;
};

} // namespace

TEST_F(PlatformSavePromptTest, ShowsAWarningWithTheQuestionsTextsAndButtonsInOrder)
{
    auto& box = ask();

    EXPECT_EQ(box.getName(), question.title);
    EXPECT_TRUE(box.getDescription().contains(question.message)) << box.getDescription();
    EXPECT_EQ(box.getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(box.getParentComponent(), nullptr);
    EXPECT_TRUE(box.isOnDesktop());
    EXPECT_TRUE(box.isCurrentlyModal());

    juce::StringArray texts;
    for (auto* button : findInside<juce::TextButton>(box))
        texts.add(button->getButtonText());
    // Comparing whole arrays checks number and order as well as the texts.
    EXPECT_EQ(texts, question.buttons);

    pumpFor(50ms);
    EXPECT_TRUE(answers.empty()) << "the box answered before anything was pressed";
}

TEST_F(PlatformSavePromptTest, EachButtonGivesItsCode)
{
    struct Case
    {
        const char* button;
        int code;
    };
    for (const auto& [button, code] : {Case{"Yes", 1}, Case{"Discard changes", 2}, Case{"Cancel", 0}})
    {
        SCOPED_TRACE(button);
        answers.clear();
        auto* pressed = findButton(ask(), button);
        ASSERT_NE(pressed, nullptr);
        pressed->triggerClick();
        EXPECT_EQ(waitForAnswer(), code);
    }
}

TEST_F(PlatformSavePromptTest, DismissingTheBoxGivesZero)
{
    const std::pair<const char*, std::function<void(juce::AlertWindow&)>> dismissals[] = {
        {"Escape key", [](juce::AlertWindow& box)
         { EXPECT_TRUE(pressKey(box, juce::KeyPress(juce::KeyPress::escapeKey))); }},
        {"window closed",
         [](juce::AlertWindow& box)
         {
             // ASSERT_NE returns from the lambda only. The loop then goes on to waitForAnswer(),
             // which fails as well because nothing was dismissed.
             ASSERT_NE(box.getPeer(), nullptr);
             box.getPeer()->handleUserClosingWindow();
         }},
    };
    for (const auto& [how, dismiss] : dismissals)
    {
        SCOPED_TRACE(how);
        answers.clear();
        dismiss(ask());
        EXPECT_EQ(waitForAnswer(), 0);
    }
}

TEST(PlatformSavePromptContract, AQuestionWithoutThreeButtonsIsAFault)
{
    // The codes mean "first, second, third or dismissed": with two buttons the second and a
    // dismissal would both be 0.
    const auto result = runInChildProcess(
        []
        {
            // The fault aborts the process, so the prompt is made and asked in a child.
            PlatformSavePrompt prompt;
            prompt.ask({"Save changes?", "Save?", juce::StringArray{"Yes", "No"}}, [](int) {});
        });
    EXPECT_TRUE(result.signalled);
    EXPECT_EQ(result.signal, SIGABRT);
    // This is the checked expression word for word, so renaming the variable in the prompt's check
    // breaks the match.
    EXPECT_GE(result.findLine("FAILED EXPRESSION: question.buttons.size() == 3"), 0) << result.log;
}

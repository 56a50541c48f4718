#include "app/dialogs/PlatformSavePrompt.h"

#include "common/contracts/Contracts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace selvane
{

int PlatformSavePrompt::toButtonCode(int boxResult)
{
#if JUCE_LINUX || JUCE_BSD
    // JUCE 7 shows a three-button box on Linux as its own AlertWindow, whose buttons return 1, 2
    // and 0 (Escape and the close button give 0 too): already the codes we promise.
    return boxResult;
#else
    // The native boxes report the index of the button clicked.
    switch (boxResult)
    {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
#endif
}

void PlatformSavePrompt::ask(const SaveQuestion& question, Answer onAnswer)
{
    // The codes are defined for the three buttons of the save question only.
    Expects(question.buttons.size() == 3);

    auto options = juce::MessageBoxOptions()
                       .withIconType(juce::MessageBoxIconType::WarningIcon)
                       .withTitle(question.title)
                       .withMessage(question.message)
                       .withAssociatedComponent(nullptr);
    for (const auto& button : question.buttons)
        options = options.withButton(button);

    juce::NativeMessageBox::showAsync(options,
                                      [onAnswer = std::move(onAnswer)](int result)
                                      {
                                          if (onAnswer)
                                              onAnswer(toButtonCode(result));
                                      });
}

} // namespace selvane

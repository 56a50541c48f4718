#pragma once

// The program's save question: JUCE's asynchronous message box.

#include "show/dialogs/SavePrompt.h"

namespace selvane
{

class PlatformSavePrompt final : public SavePrompt
{
public:
    /** A warning box with the question's title, message and three buttons in order, with no
        parent. The answer arrives on the message thread. */
    void ask(const SaveQuestion& question, Answer onAnswer) override;

    /** The button code for the number JUCE's message box reports for a box of three buttons. */
    static int toButtonCode(int boxResult);
};

} // namespace selvane

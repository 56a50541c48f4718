#pragma once

// The question "Save changes?" behind an interface of our own: the program shows the
// platform's asynchronous message box (juce::NativeMessageBox::showAsync with a warning icon and
// no parent component; JUCE 7 has no ScopedMessageBox), tests answer with scripted buttons.

#include <juce_core/juce_core.h>

#include <functional>

namespace selvane
{

/** The texts of the question; buttons in their order on screen. */
struct SaveQuestion
{
    juce::String title;
    juce::String message;
    juce::StringArray buttons;
};

/** The answers, as the message box reports them. */
enum class SaveAnswer : int
{
    cancel = 0, ///< "Cancel", or the box dismissed without a button
    yes = 1,
    discard = 2
};

class SavePrompt
{
public:
    /** The button's code: 1 for the first button, 2 for the second, 0 for the third or when
        the box is dismissed. */
    using Answer = std::function<void(int)>;

    virtual ~SavePrompt() = default;

    /** Shows the question and returns at once; `onAnswer` is called later, on the message
        thread. A box cannot be taken back: the show manager ignores the answer of a question
        that a later one has replaced. */
    virtual void ask(const SaveQuestion& question, Answer onAnswer) = 0;
};

} // namespace selvane

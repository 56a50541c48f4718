#pragma once

// The program's file dialogs: a juce::FileChooser launched asynchronously.

#include "show/dialogs/FileDialogs.h"

namespace selvane
{

class PlatformFileDialogs final : public FileDialogs
{
public:
    /** Which dialog JUCE shows. `native` is the platform's own (on Linux zenity or kdialog when
        one is installed); `juce` is JUCE's own dialog box everywhere, which tests can drive. */
    enum class Kind
    {
        native,
        juce
    };

    explicit PlatformFileDialogs(Kind kind = Kind::native);

    /** The dialog starts at the options' location with their patterns, treats file packages as
        files and has no parent. Open mode picks an existing file; save mode names a file and
        never asks about overwriting. Destroying the returned handle closes the dialog, and no
        answer arrives after that. */
    std::unique_ptr<Dialog> launch(const FileDialogOptions& options, Answer onAnswer) override;

    /** The juce::FileBrowserComponent flags for a mode. */
    static int getBrowserFlags(FileDialogOptions::Mode mode);

private:
    Kind kind;
};

} // namespace selvane

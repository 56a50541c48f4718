#include "app/dialogs/PlatformFileDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace selvane
{

namespace
{

/** Owns the chooser: destroying it takes the dialog down with it. */
class ChooserDialog final : public FileDialogs::Dialog
{
public:
    ChooserDialog(const FileDialogOptions& options, bool native, FileDialogs::Answer answer)
        : chooser(options.title, options.initialLocation, options.filePatterns, native,
                  /* treatFilePackagesAsDirectories */ false, /* parent */ nullptr)
        , onAnswer(std::move(answer))
    {
    }

    ~ChooserDialog() override
    {
        // JUCE's own box answers late through the modal manager and zenity's child is killed
        // with an empty result; neither may reach the caller once the handle is gone.
        *alive = false;
    }

    void launch(FileDialogOptions::Mode mode)
    {
        chooser.launchAsync(PlatformFileDialogs::getBrowserFlags(mode),
                            [this, alive = std::weak_ptr<bool>(alive)](const juce::FileChooser& done)
                            {
                                const auto stillAlive = alive.lock();
                                if (stillAlive == nullptr || !*stillAlive)
                                    return;
                                answer(done);
                            });
    }

private:
    void answer(const juce::FileChooser& done)
    {
        if (!onAnswer)
            return;
        std::optional<juce::File> chosen;
        if (!done.getResults().isEmpty())
            chosen = done.getResult();
        // Called at most once; the call may destroy this handle.
        const auto call = std::exchange(onAnswer, nullptr);
        call(std::move(chosen));
    }

    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    juce::FileChooser chooser;
    FileDialogs::Answer onAnswer;
};

} // namespace

PlatformFileDialogs::PlatformFileDialogs(Kind kindToShow)
    : kind(kindToShow)
{
}

int PlatformFileDialogs::getBrowserFlags(FileDialogOptions::Mode mode)
{
    using Browser = juce::FileBrowserComponent;
    // No warnAboutOverwriting: choosing an existing show file to overwrite it is a normal save.
    return mode == FileDialogOptions::Mode::save ? Browser::saveMode | Browser::canSelectFiles
                                                 : Browser::openMode | Browser::canSelectFiles;
}

std::unique_ptr<FileDialogs::Dialog> PlatformFileDialogs::launch(const FileDialogOptions& options,
                                                                 Answer onAnswer)
{
    auto dialog = std::make_unique<ChooserDialog>(options, kind == Kind::native, std::move(onAnswer));
    dialog->launch(options.mode);
    return dialog;
}

} // namespace selvane

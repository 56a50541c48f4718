#include "show/dialogs/FileDialogs.h"

#include <utility>

namespace selvane
{

FileDialogHolder::FileDialogHolder(FileDialogs& dialogsToUse)
    : dialogs(dialogsToUse)
{
}

FileDialogHolder::~FileDialogHolder()
{
    close();
}

void FileDialogHolder::launch(const FileDialogOptions& options, FileDialogs::Answer onAnswer)
{
    close();
    const auto launch = ++*latest;
    waiting = true;
    // The holder may be gone when a platform dialog answers late: only the shared counter is
    // looked at before anything of the holder is.
    dialog = dialogs.launch(options,
                            [this, weakLatest = std::weak_ptr<std::uint64_t>(latest), launch,
                             onAnswer = std::move(onAnswer)](std::optional<juce::File> chosen)
                            {
                                const auto current = weakLatest.lock();
                                if (current == nullptr || *current != launch || !waiting)
                                    return;
                                waiting = false;
                                // The call may destroy the holder and with it this function.
                                const auto call = onAnswer;
                                if (call)
                                    call(std::move(chosen));
                            });
}

void FileDialogHolder::close()
{
    ++*latest;
    waiting = false;
    dialog.reset();
}

} // namespace selvane

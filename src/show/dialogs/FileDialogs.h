#pragma once

// The file dialogs of show management behind an interface of our own: the program shows the
// platform's dialog (a juce::FileChooser launched asynchronously), tests answer with files of
// their own. The show layer never includes a GUI module.

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace selvane
{

/** What a file dialog shows. The program's dialog is the platform's native one, treats file
    packages as files and has no parent component. */
struct FileDialogOptions
{
    enum class Mode
    {
        open, ///< pick an existing file (juce::FileBrowserComponent::openMode | canSelectFiles)
        save  ///< name a file to write (juce::FileBrowserComponent::saveMode, no overwrite question)
    };

    juce::String title;
    juce::File initialLocation;
    juce::String filePatterns;
    Mode mode = Mode::open;
};

/** Launches file dialogs. */
class FileDialogs
{
public:
    /** Keeps one launched dialog open while it lives. Destroying it closes the dialog; whether
        a closed dialog still answers is the platform's business (FileDialogHolder drops such
        answers). */
    class Dialog
    {
    public:
        virtual ~Dialog() = default;
    };

    /** The chosen file, or no value when the dialog was cancelled. */
    using Answer = std::function<void(std::optional<juce::File>)>;

    virtual ~FileDialogs() = default;

    /** Shows a dialog and returns at once; `onAnswer` is called later, on the message thread,
        at most once. */
    virtual std::unique_ptr<Dialog> launch(const FileDialogOptions& options, Answer onAnswer) = 0;
};

/** Holds the one dialog of its owner (the show manager, the page's show bridge). Launching
    another dialog replaces the one held before, and the earlier dialog's answer is never
    delivered, even when the platform still sends it. */
class FileDialogHolder
{
public:
    explicit FileDialogHolder(FileDialogs& dialogs);
    ~FileDialogHolder();

    FileDialogHolder(const FileDialogHolder&) = delete;
    FileDialogHolder& operator=(const FileDialogHolder&) = delete;

    void launch(const FileDialogOptions& options, FileDialogs::Answer onAnswer);
    /** Closes the dialog held; its answer is dropped. */
    void close();
    /** A dialog was launched and has not answered, been replaced or closed. */
    bool isWaiting() const { return waiting; }

private:
    FileDialogs& dialogs;
    std::unique_ptr<FileDialogs::Dialog> dialog;
    /** Counts launches; an answer is delivered only while its launch is the latest. */
    std::shared_ptr<std::uint64_t> latest = std::make_shared<std::uint64_t>(0);
    bool waiting = false;
};

} // namespace selvane

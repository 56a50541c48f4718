/*
 * Decides where show files go and runs the open and save dialogs through a FileDialogHolder. Both
 * prompts return at once; the answer arrives later in a lambda. For a save, that lambda sends the
 * chosen file through resolveSaveLocation, which may make a folder, before the caller hears of it.
 */
#include "show/dialogs/ShowHelpers.h"

#include "common/helpers/Helpers.h"
#include "common/log/Log.h"
#include "show/local/LocalShow.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace selvane
{

namespace
{

/** The folder holds at least one entry of any kind or name. */
bool holdsAnything(const juce::File& folder)
{
    // A folder that is missing or cannot be read counts as holding nothing; the error_code keeps
    // is_empty from throwing.
    std::error_code error;
    const auto empty = std::filesystem::is_empty(folder.getFullPathName().toStdString(), error);
    return !error && !empty;
}

} // namespace

juce::String ShowHelpers::getShowFileExtension()
{
    return LocalShow::fileExtension;
}

juce::String ShowHelpers::getShowFileWildcard()
{
    return "*" + getShowFileExtension();
}

juce::File ShowHelpers::getDefaultShowsFolder()
{
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
        .getChildFile("Selvane Orvik Shows");
}

std::optional<juce::File> ShowHelpers::resolveSaveLocation(const juce::File& chosen,
                                                           const juce::File& defaultFolder)
{
    if (chosen == juce::File())
        return std::nullopt;

    const auto folder = chosen.getParentDirectory();
    const auto baseName = chosen.getFileNameWithoutExtension();
    // Choosing "Tour" in a folder with other content gives Tour/Tour.orvikshow inside it. An
    // existing file is kept as the target, and so is a name in an empty folder other than the
    // default one.
    const auto ownFolder = !chosen.existsAsFile() && (holdsAnything(folder) || folder == defaultFolder);
    if (!ownFolder)
        return chosen.withFileExtension(getShowFileExtension());

    // Only a name about to become a folder is checked; the choice returned above keeps the name
    // the dialog gave.
    if (!Helpers::isValidFileName(baseName))
        return std::nullopt;
    const auto showFolder = Helpers::joinToFolder(folder, baseName);
    if (!showFolder.has_value())
        return std::nullopt;
    const auto joinedFile = Helpers::joinToFolder(*showFolder, baseName + getShowFileExtension());
    if (!joinedFile.has_value())
        return std::nullopt;
    const auto& showFile = *joinedFile;
    // The user chose a name beside the folder and never saw this file: a show kept there (with
    // its snapshots beside it) is not replaced unasked.
    if (showFile.exists() || showFile.isSymbolicLink())
    {
        LOG_ERROR("Show file {} exists already and is not replaced; choose another name",
                  showFile.getFullPathName());
        return std::nullopt;
    }
    // Comes after the checks, so a refused choice leaves no new folder behind. A folder that
    // exists already counts as success.
    if (showFolder->createDirectory().failed() || !showFolder->isDirectory())
        return std::nullopt;
    return showFile;
}

void ShowHelpers::promptUserToChooseSaveLocation(FileDialogHolder& holder, SaveLocationCallback callback,
                                                 const juce::String& title)
{
    const auto defaultFolder = getDefaultShowsFolder();
    if (!defaultFolder.exists())
        defaultFolder.createDirectory();

    // The lambda runs after this function has returned, so it holds its own copies of the folder
    // and the callback.
    holder.launch({title, defaultFolder, getShowFileWildcard(), FileDialogOptions::Mode::save},
                  [defaultFolder, callback = std::move(callback)](std::optional<juce::File> chosen)
                  {
                      // A cancelled dialog still reaches the callback, with no value, unlike in
                      // the open prompt.
                      const auto location =
                          chosen.has_value() ? resolveSaveLocation(*chosen, defaultFolder) : std::nullopt;
                      if (callback)
                          callback(location);
                  });
}

void ShowHelpers::promptUserToChooseOpenLocation(FileDialogHolder& holder, OpenLocationCallback callback,
                                                 const juce::String& title)
{
    holder.launch({title, getDefaultShowsFolder(), getShowFileWildcard(), FileDialogOptions::Mode::open},
                  [callback = std::move(callback)](std::optional<juce::File> chosen)
                  {
                      if (chosen.has_value() && chosen->existsAsFile() && callback)
                          callback(*chosen);
                  });
}

} // namespace selvane

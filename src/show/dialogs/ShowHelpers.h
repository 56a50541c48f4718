#pragma once

// Where show files live and how the user picks one: the extension and pattern, the default
// shows folder, and the save dialog with its rule that gives a new show a folder of its own.

#include "show/dialogs/FileDialogs.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>

namespace selvane
{

struct ShowHelpers
{
    using SaveLocationCallback = std::function<void(std::optional<juce::File>)>;
    using OpenLocationCallback = std::function<void(juce::File)>;

    /** ".orvikshow". */
    static juce::String getShowFileExtension();
    /** "*.orvikshow". */
    static juce::String getShowFileWildcard();
    /** "Selvane Orvik Shows" in the user's documents folder; not made here. */
    static juce::File getDefaultShowsFolder();

    /** The save rule for the file `chosen` in a save dialog. A name that is no existing file,
        chosen in a folder that holds anything (hidden entries count) or in `defaultFolder`,
        goes into a folder of its own named after it (made here; an existing folder will do):
        <folder>/<name>/<name>.orvikshow. Any other choice keeps its folder and gets the show
        extension in place of its own. No value when that own folder cannot be made, when a show
        file already lies in it (the user never saw that file: it is not replaced; an ERROR line
        says so), or when the chosen name is no file name (Helpers::isValidFileName; a name
        beginning with "~" would lead out of the folder). */
    static std::optional<juce::File> resolveSaveLocation(const juce::File& chosen,
                                                         const juce::File& defaultFolder);

    /** The save dialog: makes the default shows folder when nothing is there (a failure is
        ignored), launches a save dialog titled `title` in it with the show-file pattern through
        `holder` (replacing the dialog it held), and passes the answer through
        resolveSaveLocation to `callback`: no value when cancelled or when the own folder cannot
        be made. */
    static void promptUserToChooseSaveLocation(FileDialogHolder& holder, SaveLocationCallback callback,
                                               const juce::String& title);

    /** An open dialog titled `title` in the default shows folder (not made), with the show-file
        pattern, through `holder`. `callback` receives the chosen file only when it exists as a
        file; a cancelled dialog, a folder or a missing path call nothing. */
    static void promptUserToChooseOpenLocation(FileDialogHolder& holder, OpenLocationCallback callback,
                                               const juce::String& title);
};

} // namespace selvane

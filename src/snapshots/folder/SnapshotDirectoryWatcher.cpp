#include "snapshots/folder/SnapshotDirectoryWatcher.h"

#include "common/log/Log.h"
#include "model/snapshotlist/SnapshotsList.h"

namespace selvane
{

namespace
{

const juce::StringArray& sectionNames()
{
    static const juce::StringArray names{vt::sections::input, vt::sections::output, vt::sections::venue,
                                         vt::sections::immersive};
    return names;
}

bool createFolder(const juce::File& folder)
{
    if (folder.isDirectory())
        return true;
    if (const auto result = folder.createDirectory(); result.failed())
    {
        LOG_ERROR("Failed to create snapshot folder {}: {}", folder.getFullPathName(),
                  result.getErrorMessage());
        return false;
    }
    return true;
}

} // namespace

void SnapshotDirectoryWatcher::setDirectory(const juce::File& folder)
{
    directory = folder;
    if (directory == juce::File())
        directory = juce::File::getSpecialLocation(juce::File::tempDirectory)
                        .getChildFile("temp_" + juce::Uuid().toString());

    if (!createFolder(directory))
        return;
    for (const auto& section : sectionNames())
        createFolder(directory.getChildFile(section));
}

juce::File SnapshotDirectoryWatcher::getSectionDirectory(const juce::String& section) const
{
    // juce::File().getChildFile ("input") is "/input".
    if (directory == juce::File() || !sectionNames().contains(section))
        return {};
    return directory.getChildFile(section);
}

} // namespace selvane

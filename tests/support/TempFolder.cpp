#include "support/TempFolder.h"

namespace selvane::test
{

TempFolder::TempFolder()
{
    // A uuid, not the first free name: test programs run side by side, and two of them could
    // take the same free name and delete each other's files.
    folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getChildFile("selvane-test-" + juce::Uuid().toString());
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    folder.deleteRecursively();
}

juce::String readText(const juce::File& file)
{
    return file.existsAsFile() ? file.loadFileAsString() : juce::String();
}

} // namespace selvane::test

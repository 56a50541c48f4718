#include "support/TempFolder.h"

namespace selvane::test
{

TempFolder::TempFolder()
{
    folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getNonexistentChildFile("selvane-test-", "", false);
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

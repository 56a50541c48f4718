#pragma once

#include <juce_core/juce_core.h>

namespace selvane::test
{

/** A new empty folder in the system's temporary folder, deleted with everything in it when
    the object goes. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const juce::File& getFile() const { return folder; }
    juce::File getChildFile(const juce::String& relativePath) const
    {
        return folder.getChildFile(relativePath);
    }

private:
    juce::File folder;
};

/** The whole text of a file, or empty when it cannot be read. */
juce::String readText(const juce::File& file);

} // namespace selvane::test

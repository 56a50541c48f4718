#pragma once

// The per-user settings file of the application. Parts that keep something between runs (the
// recent-shows list) read and write its keys; writing the file to disk is the owner's business.
//
// Message thread only.

#include "common/contracts/Contracts.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace selvane
{

class ApplicationSettings
{
public:
    explicit ApplicationSettings(std::unique_ptr<juce::PropertiesFile> file)
        : propertiesFile(std::move(file))
    {
        Expects(propertiesFile != nullptr);
    }

    juce::PropertiesFile& getPropertiesFile() { return *propertiesFile; }

private:
    std::unique_ptr<juce::PropertiesFile> propertiesFile;
};

} // namespace selvane

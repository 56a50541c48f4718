/*
 * Gives typed access to the immersive gain and, from an IMMERSIVE tree, hands out readers for its
 * sources and its settings.
 */
#include "model/immersive/ImmersiveReader.h"

namespace selvane::vt
{

float ImmersiveSettingsReader::getImmersiveGain() const
{
    // The fallback equals the default of a new settings tree, so a missing gain reads like an
    // untouched one.
    return getProperty<float>(ids::IMMERSIVE_SETTINGS::immersiveGain_dB, 0.0f);
}

void ImmersiveSettingsReader::setImmersiveGain(float gainDb, juce::UndoManager* undoManager)
{
    setProperty(ids::IMMERSIVE_SETTINGS::immersiveGain_dB, gainDb, undoManager);
}

ImmersiveReader::ImmersiveReader()
    : Reader(createDefaultImmersiveTree())
{
}

ImmersiveReader::ImmersiveReader(juce::ValueTree tree)
    : Reader(std::move(tree))
{
}

immersive::SourcesReader ImmersiveReader::getSources() const
{
    return immersive::SourcesReader(findUuidCollection(getValueTree(), collections::SOURCES));
}

ImmersiveSettingsReader ImmersiveReader::getImmersiveSettings() const
{
    return ImmersiveSettingsReader(getChild(types::IMMERSIVE_SETTINGS));
}

} // namespace selvane::vt

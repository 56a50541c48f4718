#pragma once

#include "model/immersive/SourcesReader.h"

namespace selvane::vt
{

/** Reader of an IMMERSIVE_SETTINGS tree; the default constructor makes a new settings tree. */
class ImmersiveSettingsReader : public Reader<ImmersiveSettingsType>
{
public:
    using Reader::Reader;

    /** "immersiveGain_dB"; 0 when missing or unreadable. */
    float getImmersiveGain() const;
    void setImmersiveGain(float gainDb, juce::UndoManager* undoManager);
};

/** Reader of an IMMERSIVE tree; the default constructor makes a new default tree. */
class ImmersiveReader : public Reader<ImmersiveType>
{
public:
    ImmersiveReader();
    explicit ImmersiveReader(juce::ValueTree tree);

    /** The "SOURCES" collection; its absence is a fault of the program (contract failure). */
    immersive::SourcesReader getSources() const;
    /** The IMMERSIVE_SETTINGS child, or a reader over an invalid tree when there is none. */
    ImmersiveSettingsReader getImmersiveSettings() const;
};

} // namespace selvane::vt

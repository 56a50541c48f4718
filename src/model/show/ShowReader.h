#pragma once

// The SHOW tree: the show's name, its input and output channel counts and the dirty flag.

#include "model/vt/Framework.h"

namespace selvane::vt
{

class ShowType : public TypeNode<NoDtoSupport>
{
public:
    ShowType()
        : TypeNode(types::SHOW)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

class ShowReader : public Reader<ShowType>
{
public:
    using Reader::Reader;

    juce::String getName() const { return getProperty<juce::String>(ids::SHOW::name); }
    void setName(const juce::String& name, juce::UndoManager* um) { setProperty(ids::SHOW::name, name, um); }

    /** The counts as stored; the channel trees follow them (ChannelsReader::setNumChannels). */
    int getNumInputChannels() const { return getProperty<int>(ids::SHOW::numInputChannels); }
    int getNumOutputChannels() const { return getProperty<int>(ids::SHOW::numOutputChannels); }

    /** A count outside 0 to 512 is refused: logged, nothing changed. */
    void setNumInputChannels(int count, juce::UndoManager* um);
    void setNumOutputChannels(int count, juce::UndoManager* um);

    bool isDirty() const { return getProperty<bool>(ids::SHOW::isDirty); }
    void setIsDirty(bool dirty, juce::UndoManager* um) { setProperty(ids::SHOW::isDirty, dirty, um); }

    /** Copies "name" and the two channel counts of a loaded show document, each only when the
        document has it; "isDirty" is not copied. A count may be an int or a text (read as its
        leading integer); other kinds are ignored, and counts outside 0 to 512 are refused with
        an ERROR line. The tree must be valid. */
    void loadFrom(const juce::ValueTree& tree);

    /** Another name for loadFrom. */
    void copyPropertiesFrom(const juce::ValueTree& tree) { loadFrom(tree); }
};

} // namespace selvane::vt

#pragma once

// Trees that mirror state the Core owns: its main configuration, its audio hardware, the audio
// test and its show manager. A remote show builds them with these defaults; the Core link then
// replaces the values with the Core's, so every reader treats the values as outside input.

#include "model/vt/Framework.h"

#include <bitset>

// The Core's show-manager tree belongs to the Core link's trees, not the show vocabulary.
namespace selvane::vt::types
{
inline const juce::Identifier CORE_SHOW_MANAGER_INFO{"CORE_SHOW_MANAGER_INFO"};
} // namespace selvane::vt::types

namespace selvane::ids::CORE_SHOW_MANAGER_INFO
{
inline const juce::Identifier isShowLoaded{"isShowLoaded"};
inline const juce::Identifier availableProjectsListJson{"availableProjectsListJson"};
inline const juce::Identifier audioSpecs{"audioSpecs"};
inline const juce::Identifier unsupportedBufferSize{"unsupportedBufferSize"};
} // namespace selvane::ids::CORE_SHOW_MANAGER_INFO

namespace selvane::vt
{

/** The number of channels the audio test can select; "selectedChannels" holds one character
    per channel. */
inline constexpr int audioTestChannelCount = 512;
using AudioTestChannels = std::bitset<audioTestChannelCount>;

/** Names the MAIN_CONFIG tree for its reader; the tree is built by createDefaultMainConfigTree. */
struct MainConfigType
{
};

/** A new MAIN_CONFIG tree: "treeVersion" only; the rest comes from the Core. */
juce::ValueTree createDefaultMainConfigTree();

/** AUDIO_HARDWARE: "numHardwareInputs" and "numHardwareOutputs" 64; no children. */
class AudioHardwareType : public TypeNode<NoDtoSupport>
{
public:
    AudioHardwareType()
        : TypeNode(types::AUDIO_HARDWARE)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** AUDIO_TEST: "outputGain_dB" -30, "isPlaying" false, "duration_s" 1, "currentChannel" 0,
    "mode" 0, "singleChannel" 0, "selectedChannels" 512 times "0"; no children. */
class AudioTestType : public TypeNode<NoDtoSupport>
{
public:
    AudioTestType()
        : TypeNode(types::AUDIO_TEST)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** CORE_SHOW_MANAGER_INFO: "isShowLoaded" false, "availableProjectsListJson" "[]",
    "audioSpecs" empty, "unsupportedBufferSize" false; no children. */
class CoreShowManagerInfoType : public TypeNode<NoDtoSupport>
{
public:
    CoreShowManagerInfoType()
        : TypeNode(types::CORE_SHOW_MANAGER_INFO)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** Reader of the MAIN_CONFIG tree; the default constructor makes a new default tree. */
class MainConfigReader : public Reader<MainConfigType>
{
public:
    MainConfigReader();
    explicit MainConfigReader(juce::ValueTree tree);

    juce::String getInstanceName() const;
    void setInstanceName(const juce::String& name, juce::UndoManager* undoManager);
};

/** Reader of the AUDIO_HARDWARE tree. */
class AudioHardwareReader : public Reader<AudioHardwareType>
{
public:
    using Reader::Reader;

    /** The Core's hardware channel counts. A value outside 0..512 is clamped into it and one
        that is no whole number reads as 0, each with a WARNING line. */
    Count<512> getNumHardwareInputs() const;
    Count<512> getNumHardwareOutputs() const;
};

/** Reader of the AUDIO_TEST tree. */
class AudioTestReader : public Reader<AudioTestType>
{
public:
    using Reader::Reader;

    float getOutputGain() const;
    void setOutputGain(float gainDb, juce::UndoManager* undoManager);
    bool isPlaying() const;
    void setPlaying(bool playing, juce::UndoManager* undoManager);
    float getDuration() const;
    void setDuration(float seconds, juce::UndoManager* undoManager);
    /** Written by the Core only. */
    int getCurrentChannel() const;
    /** The value of the audio-test mode, which the Core and the audio-test bridge define. */
    int getMode() const;
    void setMode(int mode, juce::UndoManager* undoManager);
    int getSingleChannel() const;
    void setSingleChannel(int channel, juce::UndoManager* undoManager);

    /** The selected channels: bit n is the character at position 511 - n of the text. A text
        shorter than 512 characters fills the lowest bits. A text longer than 512 characters or
        holding anything but "0" and "1" is no selection: it reads as none, with a WARNING. */
    AudioTestChannels getSelectedChannels() const;
    /** Writes the 512-character text of the set, bit 511 first. */
    void setSelectedChannels(const AudioTestChannels& channels, juce::UndoManager* undoManager);
};

/** Reader of the CORE_SHOW_MANAGER_INFO tree. */
class CoreShowManagerInfoReader : public Reader<CoreShowManagerInfoType>
{
public:
    using Reader::Reader;

    bool getIsShowLoaded() const;
    /** The text of a JSON array of the Core's shows. */
    juce::String getAvailableProjectsListJson() const;
    juce::String getAudioSpecs() const;
};

} // namespace selvane::vt

/*
 * Fills new Core trees with their default properties and gives typed access to them through
 * readers. Each addDefaultProperties runs the base version first and then sets its own values
 * without an undo manager, so creating a tree leaves no undo step. Most getters and setters pass
 * straight through to the Reader's property access. The hardware counts and the channel selection
 * are checked on reading instead: a bad value is logged and replaced by a usable one, and the tree
 * itself is left as it was.
 */
#include "model/core/CoreTrees.h"

#include "common/log/Log.h"

#include <algorithm>

namespace selvane::vt
{

namespace
{
// Always returns a count the Count constructor accepts, since that constructor treats an
// out-of-range value as a contract failure. A stored 600 reads as 512 and -3 as 0, each with a
// warning; a missing property is void and reads as 0 silently.
Count<512> readHardwareCount(const juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto& value = tree.getProperty(property);
    const auto whole = counting::toWholeNumber(value);
    if (!whole)
    {
        LOG_WARNING("{} \"{}\" holds \"{}\", which is no channel count; reading it as 0",
                    tree.getType().toString(), property.toString(), value.toString());
        return Count<512>(0);
    }
    // Clamped while still a long long, before narrowing to int: a stored 3000000000 arrives from
    // toWholeNumber as 2147483648 and ends as 512.
    const auto clamped = std::clamp<long long>(*whole, 0, Count<512>::max.get());
    if (clamped != *whole)
        LOG_WARNING("{} \"{}\" holds {}, outside 0 to {}; reading it as {}", tree.getType().toString(),
                    property.toString(), value.toString(), Count<512>::max.get(), clamped);
    return Count<512>(static_cast<int>(clamped));
}
} // namespace

juce::ValueTree createDefaultMainConfigTree()
{
    return createVersionedTree(types::MAIN_CONFIG);
}

// The tree is passed by value, but a ValueTree is a handle to shared data, so the caller's tree
// receives the properties.
void AudioHardwareType::addDefaultProperties(juce::ValueTree tree) const
{
    // The base defaults go first, so a value set below wins if both set the same property.
    TypeNode::addDefaultProperties(tree);
    // Both defaults lie within the 0 to 512 that readHardwareCount accepts, so a new tree reads
    // without a warning.
    tree.setProperty(ids::AUDIO_HARDWARE::numHardwareInputs, toVar(64), nullptr);
    tree.setProperty(ids::AUDIO_HARDWARE::numHardwareOutputs, toVar(64), nullptr);
}

void AudioTestType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    namespace p = ids::AUDIO_TEST;
    tree.setProperty(p::outputGain_dB, toVar(-30.0f), nullptr);
    tree.setProperty(p::isPlaying, toVar(false), nullptr);
    tree.setProperty(p::duration_s, toVar(1.0f), nullptr);
    tree.setProperty(p::currentChannel, toVar(0), nullptr);
    tree.setProperty(p::mode, toVar(0), nullptr);
    tree.setProperty(p::singleChannel, toVar(0), nullptr);
    // One "0" for each channel, which is the text form getSelectedChannels accepts and reads as no
    // channel selected.
    tree.setProperty(p::selectedChannels, juce::String::repeatedString("0", audioTestChannelCount), nullptr);
}

void CoreShowManagerInfoType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    namespace p = ids::CORE_SHOW_MANAGER_INFO;
    tree.setProperty(p::isShowLoaded, toVar(false), nullptr);
    // An empty JSON array, so parsing the default gives a list with no entries, whereas an empty
    // text would not be valid JSON.
    tree.setProperty(p::availableProjectsListJson, toVar("[]"), nullptr);
    tree.setProperty(p::audioSpecs, toVar(juce::String()), nullptr);
    tree.setProperty(p::unsupportedBufferSize, toVar(false), nullptr);
}

// MainConfigReader

MainConfigReader::MainConfigReader()
    : Reader(createDefaultMainConfigTree())
{
}

// Copying or moving a ValueTree handle does not duplicate its contents, so passing a large tree
// here is cheap.
MainConfigReader::MainConfigReader(juce::ValueTree tree)
    : Reader(std::move(tree))
{
}

juce::String MainConfigReader::getInstanceName() const
{
    return getProperty<juce::String>(ids::MAIN_CONFIG::instanceName);
}

void MainConfigReader::setInstanceName(const juce::String& name, juce::UndoManager* undoManager)
{
    setProperty(ids::MAIN_CONFIG::instanceName, name, undoManager);
}

// AudioHardwareReader

Count<512> AudioHardwareReader::getNumHardwareInputs() const
{
    // Goes through readHardwareCount rather than getProperty, so a value that is no valid count is
    // reported and replaced.
    return readHardwareCount(getValueTree(), ids::AUDIO_HARDWARE::numHardwareInputs);
}

Count<512> AudioHardwareReader::getNumHardwareOutputs() const
{
    return readHardwareCount(getValueTree(), ids::AUDIO_HARDWARE::numHardwareOutputs);
}

// AudioTestReader

float AudioTestReader::getOutputGain() const
{
    // The gain stays in decibels, as stored; a caller that needs a linear factor must convert it.
    return getProperty<float>(ids::AUDIO_TEST::outputGain_dB);
}

void AudioTestReader::setOutputGain(float gainDb, juce::UndoManager* undoManager)
{
    setProperty(ids::AUDIO_TEST::outputGain_dB, gainDb, undoManager);
}

bool AudioTestReader::isPlaying() const
{
    return getProperty<bool>(ids::AUDIO_TEST::isPlaying);
}

void AudioTestReader::setPlaying(bool playing, juce::UndoManager* undoManager)
{
    setProperty(ids::AUDIO_TEST::isPlaying, playing, undoManager);
}

float AudioTestReader::getDuration() const
{
    return getProperty<float>(ids::AUDIO_TEST::duration_s);
}

void AudioTestReader::setDuration(float seconds, juce::UndoManager* undoManager)
{
    setProperty(ids::AUDIO_TEST::duration_s, seconds, undoManager);
}

int AudioTestReader::getCurrentChannel() const
{
    return getProperty<int>(ids::AUDIO_TEST::currentChannel);
}

int AudioTestReader::getMode() const
{
    return getProperty<int>(ids::AUDIO_TEST::mode);
}

void AudioTestReader::setMode(int mode, juce::UndoManager* undoManager)
{
    setProperty(ids::AUDIO_TEST::mode, mode, undoManager);
}

int AudioTestReader::getSingleChannel() const
{
    return getProperty<int>(ids::AUDIO_TEST::singleChannel);
}

void AudioTestReader::setSingleChannel(int channel, juce::UndoManager* undoManager)
{
    setProperty(ids::AUDIO_TEST::singleChannel, channel, undoManager);
}

AudioTestChannels AudioTestReader::getSelectedChannels() const
{
    const auto text = getProperty<juce::String>(ids::AUDIO_TEST::selectedChannels);
    // Both tests must pass before the text is converted below. A shorter text is accepted, and so
    // is an empty one, because containsOnly is true when there are no characters to object to. A
    // single other character rejects the whole selection, not just that channel.
    if (text.length() > audioTestChannelCount || !text.containsOnly("01"))
    {
        // At most 40 characters of the rejected text are quoted, which bounds the log line however
        // long the stored value is.
        LOG_WARNING(
            "AUDIO_TEST \"selectedChannels\" is no selection of {} channels (\"{}\"); reading it as none",
            audioTestChannelCount, text.substring(0, 40));
        return {};
    }
    return AudioTestChannels(text.toStdString());
}

void AudioTestReader::setSelectedChannels(const AudioTestChannels& channels, juce::UndoManager* undoManager)
{
    // Stored in the type's own text form, which getSelectedChannels hands back to the same type,
    // so the order of the channels survives the round trip.
    setProperty(ids::AUDIO_TEST::selectedChannels, channels.to_string(), undoManager);
}

// CoreShowManagerInfoReader

bool CoreShowManagerInfoReader::getIsShowLoaded() const
{
    return getProperty<bool>(ids::CORE_SHOW_MANAGER_INFO::isShowLoaded);
}

juce::String CoreShowManagerInfoReader::getAvailableProjectsListJson() const
{
    // The list is returned as unparsed text, so the caller has to parse it and handle text that is
    // not valid JSON.
    return getProperty<juce::String>(ids::CORE_SHOW_MANAGER_INFO::availableProjectsListJson);
}

juce::String CoreShowManagerInfoReader::getAudioSpecs() const
{
    return getProperty<juce::String>(ids::CORE_SHOW_MANAGER_INFO::audioSpecs);
}

} // namespace selvane::vt

#pragma once

// Keeps the trees that depend on a show's channel counts in line with them. A local show owns
// one for as long as it lives; a remote show has none, because the Core makes these changes
// itself and they arrive through the tree mirror.
//
// On every change of SHOW "numInputChannels" or "numOutputChannels" (other properties are
// ignored; a value set to what it already was is no change) it reads both counts back from the
// SHOW tree and then, in this order and without an undo manager:
//   1. ChannelsReader::setNumChannels: removes channels from the end of, or appends default
//      channels to, the input and output channel collections (surviving channels stay the same
//      trees with their settings);
//   2. SourcesReader::clearInputsAbove (input count): empties every source input above it;
//   3. LoudspeakersReader::clearOutputChannelsFrom (output count): sets output channel -1 on
//      every loudspeaker whose 0-based output channel is the count or more;
//   4. calls the owner's callback, through which the owner tells its own listeners.
// A count outside 0 to 512 (which only a write past ShowReader's checked setters can store) is
// refused with an ERROR line: the steps that depend on it are skipped, the others run.
//
//     LocalShow::LocalShow(...)
//         : Show(ShowType::local)
//         , channelCountUpkeep(getShowReader(), getChannelsReader(), getImmersiveReader(),
//                              getVenueReader(), [this](int, int) { notifyListeners(); })

#include "model/immersive/ImmersiveReader.h"
#include "model/show/ShowTrees.h"
#include "model/venue/VenueReader.h"

#include <functional>

namespace selvane::vt
{

class ChannelCountUpkeep : private juce::ValueTree::Listener
{
public:
    /** Called after the three tree steps with the counts read back (each -1 when refused). */
    using AfterUpkeep = std::function<void(int numInputChannels, int numOutputChannels)>;

    /** Starts following the SHOW tree at once; the trees are shared with the given readers. */
    ChannelCountUpkeep(ShowReader show, ChannelsReader channels, ImmersiveReader immersive, VenueReader venue,
                       AfterUpkeep afterUpkeep = {});
    ~ChannelCountUpkeep() override;

    ChannelCountUpkeep(const ChannelCountUpkeep&) = delete;
    ChannelCountUpkeep& operator=(const ChannelCountUpkeep&) = delete;

    /** Runs the four steps with the counts the SHOW tree holds now. */
    void bringTreesInLine();

private:
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;

    ShowReader show;
    ChannelsReader channels;
    ImmersiveReader immersive;
    VenueReader venue;
    AfterUpkeep afterUpkeep;
};

} // namespace selvane::vt

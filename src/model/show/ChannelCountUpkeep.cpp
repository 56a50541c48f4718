#include "model/show/ChannelCountUpkeep.h"

#include "common/log/Log.h"

namespace selvane::vt
{

namespace
{
/** The count the SHOW tree holds, or empty (with an ERROR line) when it is missing, no whole
    number or outside 0 to 512: such a value must not empty or flood the channel lists. */
std::optional<Count<maxChannelCount>> readCount(const juce::ValueTree& showTree,
                                                const juce::Identifier& property, const char* what)
{
    const auto& value = showTree.getProperty(property);
    const auto whole = value.isVoid() ? std::nullopt : counting::toWholeNumber(value);
    if (!whole)
    {
        LOG_ERROR("Show: \"{}\" holds \"{}\", which is no {} count; the trees that follow it are left "
                  "as they are",
                  property.toString(), value.toString(), what);
        return std::nullopt;
    }
    return checkedChannelCount(*whole, what, "Show");
}
} // namespace

ChannelCountUpkeep::ChannelCountUpkeep(ShowReader showReader, ChannelsReader channelsReader,
                                       ImmersiveReader immersiveReader, VenueReader venueReader,
                                       AfterUpkeep after)
    : show(std::move(showReader))
    , channels(std::move(channelsReader))
    , immersive(std::move(immersiveReader))
    , venue(std::move(venueReader))
    , afterUpkeep(std::move(after))
{
    show.addListener(this);
}

ChannelCountUpkeep::~ChannelCountUpkeep()
{
    show.removeListener(this);
}

void ChannelCountUpkeep::valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree != show.getValueTree())
        return;
    if (property == ids::SHOW::numInputChannels || property == ids::SHOW::numOutputChannels)
        bringTreesInLine();
}

void ChannelCountUpkeep::bringTreesInLine()
{
    const auto showTree = show.getValueTree();
    const auto inputs = readCount(showTree, ids::SHOW::numInputChannels, "input channel");
    const auto outputs = readCount(showTree, ids::SHOW::numOutputChannels, "output channel");

    // A refused count keeps its channel list at the length it has.
    channels.setNumChannels(inputs ? inputs->get() : channels.getInputChannels().size(),
                            outputs ? outputs->get() : channels.getOutputChannels().size());
    if (inputs)
        immersive.getSources().clearInputsAbove(inputs->get());
    if (outputs)
        venue.getLoudspeakers().clearOutputChannelsFrom(outputs->get());

    if (afterUpkeep)
        afterUpkeep(inputs ? inputs->get() : -1, outputs ? outputs->get() : -1);
}

} // namespace selvane::vt

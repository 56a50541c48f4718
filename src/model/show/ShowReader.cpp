#include "model/show/ShowReader.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "model/show/ChannelCount.h"

namespace selvane::vt
{

namespace
{
constexpr int defaultChannelCount = 128;

/** The count a loaded document holds: an int as it is, a text by its leading integer (as JUCE
    reads it, saturating instead of overflowing); other kinds give nothing. */
std::optional<long long> loadedCount(const juce::var& value, const juce::Identifier& property)
{
    if (value.isInt() || value.isString())
        return counting::toIntSaturated(value);
    LOG_WARNING("Show document's {} is neither a number nor a text; ignored", property.toString());
    return std::nullopt;
}
} // namespace

void ShowType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::SHOW::name, toVar(juce::String()), nullptr);
    tree.setProperty(ids::SHOW::numInputChannels, toVar(defaultChannelCount), nullptr);
    tree.setProperty(ids::SHOW::numOutputChannels, toVar(defaultChannelCount), nullptr);
    tree.setProperty(ids::SHOW::isDirty, toVar(false), nullptr);
}

void ShowReader::setNumInputChannels(int count, juce::UndoManager* um)
{
    if (const auto checked = checkedChannelCount(count, "input channel", "Show"))
        setProperty(ids::SHOW::numInputChannels, checked->get(), um);
}

void ShowReader::setNumOutputChannels(int count, juce::UndoManager* um)
{
    if (const auto checked = checkedChannelCount(count, "output channel", "Show"))
        setProperty(ids::SHOW::numOutputChannels, checked->get(), um);
}

void ShowReader::loadFrom(const juce::ValueTree& tree)
{
    Expects(tree.isValid());

    if (tree.hasProperty(ids::SHOW::name))
        setName(tree.getProperty(ids::SHOW::name).toString(), nullptr);

    if (tree.hasProperty(ids::SHOW::numInputChannels))
        if (const auto count =
                loadedCount(tree.getProperty(ids::SHOW::numInputChannels), ids::SHOW::numInputChannels))
            if (const auto checked = checkedChannelCount(*count, "input channel", "Loading show"))
                setProperty(ids::SHOW::numInputChannels, checked->get(), nullptr);

    if (tree.hasProperty(ids::SHOW::numOutputChannels))
        if (const auto count =
                loadedCount(tree.getProperty(ids::SHOW::numOutputChannels), ids::SHOW::numOutputChannels))
            if (const auto checked = checkedChannelCount(*count, "output channel", "Loading show"))
                setProperty(ids::SHOW::numOutputChannels, checked->get(), nullptr);
}

} // namespace selvane::vt

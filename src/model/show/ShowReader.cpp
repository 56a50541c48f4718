/*
 * Fills a new SHOW node with defaults and guards the channel counts on their way into the tree.
 * Setting a count and loading one both pass through checkedChannelCount before anything is
 * written, so a refused count leaves the stored one in place. Loading treats each property on its
 * own: a bad input count does not keep the name or the output count from being taken over.
 */
#include "model/show/ShowReader.h"

#include "common/contracts/Contracts.h"
#include "common/log/Log.h"
#include "model/show/ChannelCount.h"

namespace selvane::vt
{

namespace
{
// Written by addDefaultProperties without a check, so it has to stay within 0 to 512 itself.
constexpr int defaultChannelCount = 128;

/** The count a loaded document holds: an int as it is, a text by its leading integer (as JUCE
    reads it, saturating instead of overflowing), checked against 0 to 512; a missing property,
    other kinds and refused counts give nothing. */
std::optional<int> loadedCount(const juce::ValueTree& tree, const juce::Identifier& property,
                               const char* what)
{
    if (!tree.hasProperty(property))
        return std::nullopt;
    const auto& value = tree.getProperty(property);
    // Asks for the kind before converting, because a var would also turn a double or a bool into
    // an int; 64.0 is ignored here, not read as 64.
    if (!value.isInt() && !value.isString())
    {
        LOG_WARNING("Show document's {} is neither a number nor a text; ignored", property.toString());
        return std::nullopt;
    }
    // "64" gives 64, while "600" is refused and the caller keeps its count.
    if (const auto checked = checkedChannelCount(counting::toIntSaturated(value), what, "Loading show"))
        return checked->get();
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
    // The check runs before setProperty, so a refused count such as 513 reaches neither the tree
    // nor the undo manager.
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
    // An invalid tree has no properties, so without this check the load would pass silently and
    // change nothing.
    Expects(tree.isValid());

    // A missing property reads as an empty text, which would wipe the current name without this
    // test.
    if (tree.hasProperty(ids::SHOW::name))
        setName(tree.getProperty(ids::SHOW::name).toString(), nullptr);

    // Written directly, since loadedCount has already checked the range, and without an undo
    // manager, so a load cannot be undone.
    if (const auto count = loadedCount(tree, ids::SHOW::numInputChannels, "input channel"))
        setProperty(ids::SHOW::numInputChannels, *count, nullptr);
    if (const auto count = loadedCount(tree, ids::SHOW::numOutputChannels, "output channel"))
        setProperty(ids::SHOW::numOutputChannels, *count, nullptr);
}

} // namespace selvane::vt

/*
 * Finds the band collection of an equaliser and the direct-input collection of an output channel
 * by id and node type, and wraps the tree in its typed reader.
 */
#include "bridge/channels/ChannelCollections.h"

#include "model/vocabulary/Vocabulary.h"

namespace selvane
{
namespace
{

/** The first child with the id, when it is of the type (as the model's own look-up reads it). */
std::optional<juce::ValueTree> findCollection(const juce::ValueTree& parent, const juce::Identifier& type,
                                              const juce::String& id)
{
    // Only the first child with this id is considered; if its type differs, the result is empty
    // even when a later sibling would fit.
    const auto found = parent.getChildWithProperty(ids::_special::id, id);
    if (!found.isValid() || found.getType() != type)
        return std::nullopt;
    // The tree is a reference-counted handle, so the reader made from it views the same node.
    return found;
}

} // namespace

std::optional<vt::EqBandsReader> findEqBands(const vt::EqReader& eq)
{
    if (const auto tree = findCollection(eq.getValueTree(), vt::types::_special::INDEXED_COLLECTION,
                                         vt::collections::EQ_BANDS))
        return vt::EqBandsReader(*tree);
    return std::nullopt;
}

std::optional<vt::DirectInputsReader> findDirectInputs(const vt::OutputChannelReader& channel)
{
    if (const auto tree = findCollection(channel.getValueTree(), vt::types::_special::UUID_COLLECTION,
                                         vt::collections::DIRECT_INPUTS))
        return vt::DirectInputsReader(*tree);
    return std::nullopt;
}

} // namespace selvane

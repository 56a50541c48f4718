/*
 * Looks up a collection among a parent's direct children; the two public finders differ only in
 * the collection type they demand.
 */
#include "model/vt/Navigation.h"

#include "common/contracts/Contracts.h"
#include "model/vocabulary/Vocabulary.h"

namespace selvane::vt
{

juce::ValueTree findCollection(const juce::ValueTree& parent, const juce::Identifier& type,
                               const juce::String& id)
{
    // The search goes by id alone, so an earlier child of another type with the same id fails the
    // type check below.
    const auto loc = parent.getChildWithProperty(ids::_special::id, id);
    Expects(loc.isValid());
    Expects(loc.getType() == type);
    return loc;
}

juce::ValueTree findIndexedCollection(const juce::ValueTree& parent, const juce::String& id)
{
    return findCollection(parent, types::_special::INDEXED_COLLECTION, id);
}

juce::ValueTree findUuidCollection(const juce::ValueTree& parent, const juce::String& id)
{
    return findCollection(parent, types::_special::UUID_COLLECTION, id);
}

} // namespace selvane::vt

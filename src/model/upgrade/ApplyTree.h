#pragma once

// Laying a stored or received tree onto a live tree in place: the live nodes stay (so readers,
// listeners and transitions attached to them stay attached) and take on the source's content.
// Used by snapshot recall and by the Core link's full-tree synchronisation.
//
// The walk, for one pair of nodes (target, source), depth first in child order:
//   1. the source node is upgraded to the current tree version (model/upgrade/TreeUpgrade.h);
//   2. children are matched by the TARGET's type:
//      - INDEXED_COLLECTION, by position: surplus target children are removed from the end,
//        pairs are walked, further source children are appended as copies;
//      - UUID_COLLECTION, by "uuid": matched children are walked in place, unmatched source
//        children appended as copies, target children whose uuid the source lacks removed;
//      - any other type, by type (child collections also by "id"): each source child is walked
//        with the target's first child that matches it or appended as a copy; target children
//        without a counterpart stay;
//   3. the filter is asked; when it answers true every source property is set on the target.
//      Properties only the target has are never removed.
// Every appended copy is upgraded as a whole. Values holding a number that is not finite (also
// inside an array, see io::isFiniteValue), and texts in number properties that are no finite
// number ("1e309", "nan", see io/StoredNumbers.h; an ERROR line), are dropped from the source
// before its properties are used (the target keeps its value, an appended item reads the
// default). All writes pass no undo
// manager; every change raises the trees' ordinary notifications in the order of the walk.

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace selvane::vt
{

/** Asked for each walked pair after its children: true to have all of the source's properties
    copied onto the target, false when the filter has dealt with them itself. */
using ApplyTreeFilter = std::function<bool(const juce::ValueTree& source, juce::ValueTree& target)>;

/** Makes `target` take on the content of `source` (see above); `source` is upgraded in place.
    An empty filter throws std::bad_function_call before anything changes; an exception from the
    filter passes through and leaves the changes made before it. An invalid source (nothing
    read) is logged and changes nothing. The target must be a valid tree of the program's own. */
void applyTree(juce::ValueTree target, juce::ValueTree source, const ApplyTreeFilter& filter);

} // namespace selvane::vt

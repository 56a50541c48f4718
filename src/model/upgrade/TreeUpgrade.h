#pragma once

// Bringing trees written by older versions of the model up to the current tree version
// (vt::currentTreeVersion). A node without "treeVersion" counts as version 1.
//
//   version 2: sources got "spatialPanMode", "performerPanMode" and "nearGain_db" in place of
//              "panMode"; the sources collection got an "oscId" per source; spatial systems got
//              "sizeMultiplier" and their "speaker-spatial-*" fades were renamed "fade-*".
//   version 3: no change of the stored form.
//
// Stored and received trees go through applyTree (model/upgrade/ApplyTree.h), which upgrades
// every node it lays onto the live model. Message thread only, like every show tree.

#include <juce_data_structures/juce_data_structures.h>

namespace selvane::vt
{

/** Upgrades the node itself (for the sources collection also the "oscId" of its direct
    children); descendants are left alone. Versions other than 1 and 2 are left untouched. */
void upgradeTree(juce::ValueTree tree);

/** The step from version 1: the node's renames by its type and "id", then "treeVersion" 2. */
void upgradeTreeToVersion2(juce::ValueTree tree);

/** The step from version 2: "treeVersion" 3. */
void upgradeTreeToVersion3(juce::ValueTree tree);

} // namespace selvane::vt

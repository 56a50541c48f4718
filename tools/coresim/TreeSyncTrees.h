#pragma once

// The Core's own copies of the synchronised trees as the simulator starts with them: each built
// with the model's type nodes, under its tree id, in the order a client registers them.

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace selvane::coresim
{

using SimulatedTrees = std::vector<std::pair<std::uint8_t, juce::ValueTree>>;

/** The name the simulated Core gives itself in its MAIN_CONFIG tree. */
inline const juce::String simulatedInstanceName{"Core simulator"};
/** The name of the show the simulated Core has loaded (SHOW "name"). */
inline const juce::String simulatedShowName{"Simulated show"};

/** Every synchronised tree with the defaults of a new show (128 inputs and outputs); MAIN_CONFIG
    names the simulated Core and CORE_SHOW_MANAGER_INFO reports a show loaded. */
SimulatedTrees createSimulatedCoreTrees();

} // namespace selvane::coresim

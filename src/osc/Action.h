#pragma once

// The queued unit of OSC control: handlers parse a message on a receiver thread into an
// Action and queue it; a processor applies it on the message thread.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>
#include <variant>

namespace selvane::osc
{

/** The channel or source an action addresses: a number (index 0) or a name in UTF-8
    (index 1). Each processor says how it resolves it. */
using Target = std::variant<int, std::string>;

/** Values of Action::mode. */
namespace modes
{
inline constexpr std::int32_t absolute = 0;
/** Positions from -1 to 1 per axis on the venue's boundary box. */
inline constexpr std::int32_t normalised = 1;
} // namespace modes

struct Action
{
    /** Which processor applies it (see osc::groups). */
    juce::Identifier group;
    /** The operation (see osc::actions). */
    juce::Identifier action;
    Target target;
    /** The operands; those an action does not use are 0. */
    std::array<float, 3> values{};
    /** For position actions: modes::normalised or any other value for absolute coordinates. */
    std::int32_t mode = modes::absolute;
};

/** The action groups: dispatch is by group first, so one action text may serve two groups. */
namespace groups
{
inline const juce::Identifier InputChannels{"InputChannels"};
inline const juce::Identifier OutputChannels{"OutputChannels"};
inline const juce::Identifier Immersive{"Immersive"};
} // namespace groups

/** The action vocabulary. */
namespace actions
{
// Channels
inline const juce::Identifier SetDelay{"SetDelay"};
inline const juce::Identifier SetGain{"SetGain"}; ///< also a source's gain in the group Immersive
inline const juce::Identifier SetMute{"SetMute"};
inline const juce::Identifier SetSolo{"SetSolo"};
inline const juce::Identifier SetPolarity{"SetPolarity"};
inline const juce::Identifier SetEQ{"SetEQ"};
inline const juce::Identifier SetEQOverallGain{"SetEQOverallGain"};
inline const juce::Identifier SetExpander{"SetExpander"};
inline const juce::Identifier SetCompressor{"SetCompressor"};
inline const juce::Identifier SetDynamicsGain{"SetDynamicsGain"};

// Immersive sources
inline const juce::Identifier SetPositionXYZ{"SetPositionXYZ"};
inline const juce::Identifier SetPositionX{"SetPositionX"};
inline const juce::Identifier SetPositionY{"SetPositionY"};
inline const juce::Identifier SetPositionZ{"SetPositionZ"};
inline const juce::Identifier SetPositionXY{"SetPositionXY"};
inline const juce::Identifier SetPositionXZ{"SetPositionXZ"};
inline const juce::Identifier SetPositionYZ{"SetPositionYZ"};
inline const juce::Identifier SetSize{"SetSize"};
inline const juce::Identifier SetYaw{"SetYaw"};
inline const juce::Identifier SetPitch{"SetPitch"};
inline const juce::Identifier SetRoll{"SetRoll"};
inline const juce::Identifier SetWidth{"SetWidth"};
inline const juce::Identifier SetPanMode{"SetPanMode"};
} // namespace actions

} // namespace selvane::osc

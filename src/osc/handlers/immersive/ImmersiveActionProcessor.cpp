/*
 * Carries out one queued action on one immersive source. The target is resolved to a source first,
 * through the id index or by a walk over the names. The action's identifier is then looked up in a
 * static table, and the entry found passes the action's values to a helper for positions, plain
 * scalars or pan modes. The helpers check the numbers before they call a setter, so an unusable
 * value leaves the source as it was.
 */
#include "osc/handlers/immersive/ImmersiveActionProcessor.h"

#include "common/log/Log.h"
#include "osc/OSCUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace selvane::osc
{

using vt::immersive::SourceReader;

namespace
{
// Unscoped, so that the operation table can write plain x, y and z in its value lists.
enum Axis
{
    x = 0,
    y = 1,
    z = 2
};

// A coordinate together with its axis, which lets a partial position such as xz leave y out
// altogether.
struct AxisValue
{
    Axis axis;
    float value;
};

/** Maps the values onto their axes (mode 1) and writes them in the order given; nothing is
    written unless every result is finite. */
void setPosition(SourceReader& source, const Action& action, const vt::BoundariesReader& boundaries,
                 std::initializer_list<AxisValue> values)
{
    // Results are collected here before the first setter runs, so that a bad second or third
    // coordinate cannot leave the source half moved. Three slots are enough only because each
    // caller names an axis at most once.
    std::array<AxisValue, 3> mapped{};
    std::size_t count = 0;
    // Read once per action, so that all its coordinates are mapped with the same box; empty for
    // any mode other than normalised.
    const auto box = action.mode == modes::normalised ? std::optional(boundaries.getBounds()) : std::nullopt;
    for (auto [axis, value] : values)
    {
        // For an axis that runs from 0 to 10, -1 becomes 0 and +1 becomes 10; an input of 1.5 ends
        // up outside the box.
        if (box)
            value = box->denormaliseAxis(axis, value);
        // Tested after the mapping, which catches a NaN or infinity that was received as well as
        // one that the mapping produced.
        if (!std::isfinite(value))
        {
            LOG_DEBUG("OSC action {} dropped: a position is not finite", action.action.toString());
            return;
        }
        mapped[count++] = {axis, value};
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto [axis, value] = mapped[i];
        switch (axis)
        {
        case Axis::x:
            source.setX(value, nullptr);
            break;
        case Axis::y:
            source.setY(value, nullptr);
            break;
        case Axis::z:
            source.setZ(value, nullptr);
            break;
        }
    }
}

// Two settings share one number: 0 and 1 go to the spatial pan mode, 2 and 3 to the performer pan
// mode. A call therefore uses just one of the two setters.
void setPanMode(SourceReader& source, float value)
{
    // The mode travels as a float like every other action value, even when it was received as an
    // int32. Without a usable int nothing is written.
    const auto mode = truncateToInt(value);
    if (!mode)
        return;
    switch (*mode)
    {
    case 0:
        source.setSpatialPanMode(SpatialPanMode::amp, nullptr);
        break;
    case 1:
        source.setSpatialPanMode(SpatialPanMode::wav, nullptr);
        break;
    case 2:
        source.setPerformerPanMode(PerformerPanMode::precedence, nullptr);
        break;
    case 3:
        source.setPerformerPanMode(PerformerPanMode::minDelay, nullptr);
        break;
    // Numbers outside 0 to 3 are ignored without a log entry.
    default:
        break;
    }
}

/** Calls the setter with the first value when it is finite. */
template <typename Value, typename Setter>
void setScalar(SourceReader& source, const Action& action, Setter setter)
{
    // Only the first slot is read; the others are filler for a scalar action.
    const auto value = action.values[0];
    if (!std::isfinite(value))
    {
        LOG_DEBUG("OSC action {} dropped: a value is not finite", action.action.toString());
        return;
    }
    (source.*setter)(static_cast<Value>(value), nullptr);
}

// Ties an action identifier to the code that carries it out. The function is a plain pointer, so
// the lambdas in the table must stay without captures.
struct SourceOperation
{
    const juce::Identifier* id;
    void (*apply)(SourceReader& source, const Action& action, const vt::BoundariesReader& boundaries);
};

using Boundaries = vt::BoundariesReader;

// The table is built on the first call and shared by all processors. The array size must equal the
// number of entries: a larger size would leave entries with a null id, which the search in process
// dereferences.
const std::array<SourceOperation, 14>& sourceOperations()
{
    static const std::array<SourceOperation, 14> operations{{
        {&actions::SetPositionXYZ,
         [](SourceReader& s, const Action& a, const Boundaries& b) {
             setPosition(s, a, b, {{x, a.values[0]}, {y, a.values[1]}, {z, a.values[2]}});
         }},
        {&actions::SetPositionX,
         [](SourceReader& s, const Action& a, const Boundaries& b) {
             setPosition(s, a, b, {{x, a.values[0]}});
         }},
        {&actions::SetPositionY,
         [](SourceReader& s, const Action& a, const Boundaries& b) {
             setPosition(s, a, b, {{y, a.values[0]}});
         }},
        {&actions::SetPositionZ,
         [](SourceReader& s, const Action& a, const Boundaries& b) {
             setPosition(s, a, b, {{z, a.values[0]}});
         }},
        {&actions::SetPositionXY,
         [](SourceReader& s, const Action& a, const Boundaries& b) {
             setPosition(s, a, b, {{x, a.values[0]}, {y, a.values[1]}});
         }},
        {&actions::SetPositionXZ,
         [](SourceReader& s, const Action& a, const Boundaries& b) {
             // Values are packed without gaps in the order of the axes named, so z comes from slot
             // 1 here, not from slot 2.
             setPosition(s, a, b, {{x, a.values[0]}, {z, a.values[1]}});
         }},
        {&actions::SetPositionYZ,
         [](SourceReader& s, const Action& a, const Boundaries& b) {
             setPosition(s, a, b, {{y, a.values[0]}, {z, a.values[1]}});
         }},
        {&actions::SetSize, [](SourceReader& s, const Action& a, const Boundaries&)
         { setScalar<float>(s, a, &SourceReader::setSize); }},
        {&actions::SetGain, [](SourceReader& s, const Action& a, const Boundaries&)
         { setScalar<float>(s, a, &SourceReader::setGain); }},
        {&actions::SetYaw, [](SourceReader& s, const Action& a, const Boundaries&)
         { setScalar<double>(s, a, &SourceReader::setYaw); }},
        {&actions::SetPitch, [](SourceReader& s, const Action& a, const Boundaries&)
         { setScalar<double>(s, a, &SourceReader::setPitch); }},
        {&actions::SetRoll, [](SourceReader& s, const Action& a, const Boundaries&)
         { setScalar<double>(s, a, &SourceReader::setRoll); }},
        {&actions::SetWidth, [](SourceReader& s, const Action& a, const Boundaries&)
         { setScalar<float>(s, a, &SourceReader::setWidth); }},
        {&actions::SetPanMode,
         [](SourceReader& s, const Action& a, const Boundaries&) { setPanMode(s, a.values[0]); }},
    }};
    return operations;
}
} // namespace

// The index is built from the member sources, which must therefore stay declared before idMap.
ImmersiveActionProcessor::ImmersiveActionProcessor(const vt::immersive::SourcesReader& sourcesToUse,
                                                   const vt::BoundariesReader& boundariesToUse)
    : sources(sourcesToUse)
    , boundaries(boundariesToUse)
    , idMap(sources)
{
}

std::optional<SourceReader> ImmersiveActionProcessor::findSource(const Action& action) const
{
    if (const auto* oscId = std::get_if<int>(&action.target))
        return idMap.find(*oscId);

    // A target that is not an int has to be a string, otherwise std::get throws.
    const auto& utf8 = std::get<std::string>(action.target);
    const auto name = juce::String::fromUTF8(utf8.data(), static_cast<int>(utf8.size()));
    // Names have no index, so the cost of this walk grows with the number of sources.
    for (const auto& source : sources)
        if (source.getName() == name)
            return source;
    return std::nullopt;
}

void ImmersiveActionProcessor::process(const Action& action)
{
    // Resolved before the action is looked up, so an unknown action for an unknown target returns
    // here without the warning below.
    auto source = findSource(action);
    if (!source)
        return;

    const auto& operations = sourceOperations();
    const auto operation = std::find_if(operations.begin(), operations.end(),
                                        [&](const auto& op) { return *op.id == action.action; });
    if (operation == operations.end())
    {
        LOG_WARNING("Unhandled input channel action: {}", action.action.toString());
        return;
    }
    operation->apply(*source, action, boundaries);
}

} // namespace selvane::osc

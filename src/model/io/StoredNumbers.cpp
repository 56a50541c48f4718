/*
 * Decides whether a text found in a stored tree can stand where the model keeps a number. The
 * first question about a property walks the default trees and records each (type, property) pair
 * whose default is a number; later questions look the pair up in that set. isUsableStoredValue
 * combines this lookup with the kind of the live value, and hands a text to isFiniteNumberText
 * only when one of the two says that a number belongs there.
 */
#include "model/io/StoredNumbers.h"

#include "model/core/CoreTrees.h"
#include "model/immersive/ImmersiveTypes.h"
#include "model/osc/OscTypes.h"
#include "model/show/ChannelTypes.h"
#include "model/show/ChannelsReader.h"
#include "model/show/ShowReader.h"
#include "model/snapshotlist/SnapshotsList.h"
#include "model/venue/LoudspeakerTree.h"
#include "model/venue/SystemReaders.h"
#include "model/venue/VenueReader.h"
#include "model/venue/VenueTypes.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace selvane::vt::io
{

namespace
{

// A bool does not count: juce::var keeps it as a kind of its own, so on/off properties stay out of
// the set.
bool isNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

using NumberProperties = std::set<std::pair<juce::String, juce::String>>;

/** Every (type, property) of the trees that holds a number, walked without recursion. */
void collectNumbers(const juce::ValueTree& tree, NumberProperties& numbers)
{
    std::vector<juce::ValueTree> pending{tree};
    while (!pending.empty())
    {
        // The node is taken out before its children are pushed, since push_back may move the
        // vector's storage and leave a reference to back() dangling. The visiting order does not
        // matter, as the results go into a set.
        const auto node = std::move(pending.back());
        pending.pop_back();
        for (int i = 0; i < node.getNumProperties(); ++i)
        {
            const auto name = node.getPropertyName(i);
            if (isNumber(node.getProperty(name)))
                numbers.emplace(node.getType().toString(), name.toString());
        }
        for (const auto& child : node)
            pending.push_back(child);
    }
}

/** Built once from the default trees of every type node and top-level tree. */
const NumberProperties& numberProperties()
{
    static const NumberProperties numbers = []
    {
        NumberProperties found;
        // A type that occurs in none of these trees has no number properties as far as
        // isNumberProperty can tell, so a new type with numeric defaults belongs in this list. A
        // default kept as text is not found either: the "port" of MainOSC is "9999", so only a
        // numeric live value marks it.
        for (const auto& tree : {createDefaultChannelsTree(1, 1),
                                 createDefaultVenueTree(),
                                 createDefaultImmersiveTree(),
                                 createDefaultOscTree(),
                                 createDefaultSnapshotsListTree(),
                                 createDefaultMainConfigTree(),
                                 createDefaultVenueSystemsTree(),
                                 createDefaultVenueModelTree(),
                                 createTree(ShowType()),
                                 createTree(ImmersiveSettingsType()),
                                 createTree(immersive::SourceType()),
                                 createTree(MainOscType()),
                                 createTree(CustomOscModuleType()),
                                 createTree(CustomOscModuleTranslationType()),
                                 createTree(BoundariesType()),
                                 createTree(VenueLayerType()),
                                 createTree(PointType()),
                                 createTree(PerformerSystemType()),
                                 createTree(SpatialSystemType()),
                                 createTree(LoudspeakerType()),
                                 createTree(SnapshotType()),
                                 createTree(ChannelSettingsType()),
                                 createTree(InputChannelType()),
                                 createTree(OutputChannelType()),
                                 createTree(DynamicsType()),
                                 createTree(CompressorType()),
                                 createTree(ExpanderType()),
                                 createTree(EqType()),
                                 createTree(EqBandType()),
                                 createTree(DirectInputType()),
                                 createTree(AudioHardwareType()),
                                 createTree(AudioTestType()),
                                 createTree(CoreShowManagerInfoType())})
            collectNumbers(tree, found);
        return found;
    }();
    return numbers;
}

} // namespace

bool isNumberProperty(const juce::Identifier& type, const juce::Identifier& property)
{
    return numberProperties().contains({type.toString(), property.toString()});
}

bool isFiniteNumberText(const juce::String& text)
{
    const auto trimmed = text.trim();
    const std::string utf8 = trimmed.toStdString();
    const char* first = utf8.data();
    const char* const last = utf8.data() + utf8.size();
    // A leading "+" is read as JUCE reads it; from_chars takes only "-".
    if (first != last && *first == '+')
    {
        ++first;
        // Without this test "+-5" would pass, because from_chars would be handed "-5".
        if (first != last && *first == '-')
            return false;
    }
    if (first == last)
        return false;

    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    // The whole text must be consumed: for "12abc" the parse stops at "a", so end differs from
    // last. "nan" and "inf" do parse and are refused by the isfinite test below.
    if (end != last || (error != std::errc() && error != std::errc::result_out_of_range))
        return false;
    // Out of range is either beyond the doubles (not finite) or below the smallest (zero).
    return std::isfinite(trimmed.getDoubleValue());
}

bool isUsableStoredValue(const juce::Identifier& type, const juce::Identifier& property,
                         const juce::var& value, const juce::var& live)
{
    // A value that is not a text passes unjudged, so true does not mean that a double is finite.
    if (!value.isString())
        return true;
    // When live is left out it is void, which is no number, and the type's defaults alone decide.
    if (!isNumber(live) && !isNumberProperty(type, property))
        return true;
    return isFiniteNumberText(value.toString());
}

} // namespace selvane::vt::io

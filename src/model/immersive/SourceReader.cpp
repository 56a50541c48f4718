/*
 * Reads and writes the source properties that need more than a plain conversion: the layout, the
 * OSC number and the inputs text. Reading tolerates malformed values by logging a warning and
 * returning none, and leaves the tree unchanged. Layout and inputs are coupled: setLayout resets
 * the inputs when the layout changes, and getInputs fits its result to the current layout. A
 * caller changing both must therefore set the layout first, which is the order setFromDto's table
 * uses.
 */
#include "model/immersive/SourceReader.h"

#include "common/log/Log.h"

#include <cmath>
#include <limits>

namespace selvane::vt::immersive
{

namespace
{

constexpr long long intMax = std::numeric_limits<int>::max();
constexpr long long intMin = std::numeric_limits<int>::min();

/** The integer a text starts with, read as atol reads it (leading white space, an optional
    sign, the digits up to the first other character; 0 without digits), or empty when that
    integer lies beyond int. */
std::optional<int> leadingInt(juce::String::CharPointerType p)
{
    p = p.findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    long long value = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
    {
        value = value * 10 + (c - '0');
        // One past intMax is let through because "-2147483648" needs it; the range check below
        // rejects it without the minus sign. Stopping here also keeps a long run of digits from
        // overflowing value.
        if (value > intMax + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < intMin || value > intMax)
        return std::nullopt;
    return static_cast<int>(value);
}

bool isSpace(juce::juce_wchar c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** Tokens that hold only zeros are the stored form of "no input". */
bool isNoInputToken(const juce::String& token)
{
    // "0" and "000" count as deliberate and cause no warning; "abc" also yields no input, but is
    // logged.
    return token.containsOnly("0");
}

juce::String sourceName(const juce::ValueTree& tree)
{
    return tree.getProperty(ids::_special::uuid).toString();
}

} // namespace

void SourceReader::setLayout(SourceLayout layout, juce::UndoManager* undoManager)
{
    // Setting the same layout again must not reach the reset below, or it would wipe the inputs.
    if (tryGetLayout() == layout)
        return;
    setProperty(ids::SOURCE::layout, layout, undoManager);
    const auto count = static_cast<std::size_t>(channelsInLayout(layout).get());
    // The new entries are all empty, so a change to stereo stores "0 0".
    setInputs(dtos::immersive::SourceInputs(count), undoManager);
}

std::optional<int> SourceReader::getOscId() const
{
    const auto& value = getValueTree().getProperty(ids::SOURCE::oscId);
    if (value.isVoid())
        return std::nullopt;
    // A bool is taken as a number too: true reads as 1.
    if (value.isInt() || value.isBool())
        return static_cast<int>(value);

    std::optional<int> number;
    if (value.isString())
    {
        const auto text = value.toString();
        if (text.isEmpty())
            return std::nullopt;
        // Text after the digits is ignored, so "12abc" reads as 12 and "abc" as 0, both without a
        // warning.
        number = leadingInt(text.getCharPointer());
    }
    else if (value.isInt64())
    {
        const auto wide = static_cast<juce::int64>(value);
        if (wide >= intMin && wide <= intMax)
            number = static_cast<int>(wide);
    }
    else if (value.isDouble())
    {
        const auto d = static_cast<double>(value);
        // The cast cuts off the fraction, so the bounds lie one beyond int and are exclusive:
        // 2147483647.9 becomes 2147483647, while 2147483648.0 is refused. Casting a value outside
        // this range would be undefined.
        if (std::isfinite(d) && d > static_cast<double>(intMin) - 1.0 &&
            d < static_cast<double>(intMax) + 1.0)
            number = static_cast<int>(d);
    }

    // Void and empty text have returned above without a warning, since they are ordinary forms of
    // no number.
    if (!number)
        LOG_WARNING("Source {}: \"oscId\" \"{}\" is no OSC number; the source has none",
                    sourceName(getValueTree()), value.toString());
    return number;
}

void SourceReader::setOscId(std::optional<int> oscId, juce::UndoManager* undoManager)
{
    if (oscId)
        setProperty(ids::SOURCE::oscId, *oscId, undoManager);
    else
        setProperty(ids::SOURCE::oscId, juce::var(), undoManager);
}

dtos::immersive::SourceInputs SourceReader::getInputs() const
{
    const auto count = static_cast<std::size_t>(channelsInLayout(getLayout()).get());
    dtos::immersive::SourceInputs inputs;
    inputs.reserve(count);

    // Only the tokens the layout takes are read; the rest of the text is cut off anyway.
    const auto text = getProperty<juce::String>(ids::SOURCE::inputs);
    auto p = text.getCharPointer();
    // With a stereo layout, "3 0 7" gives 3 and none; the 7 is never looked at.
    while (inputs.size() < count)
    {
        while (isSpace(*p))
            ++p;
        if (p.isEmpty())
            break;
        auto end = p;
        while (!end.isEmpty() && !isSpace(*end))
            ++end;
        const juce::String token(p, end);
        p = end;

        const auto value = leadingInt(token.getCharPointer());
        auto number = value ? toInputNumber(*value) : std::nullopt;
        if (!number && !isNoInputToken(token))
            LOG_WARNING("Source {}: input \"{}\" is no input channel from 1 to 512; reading it as none",
                        sourceName(getValueTree()), token);
        inputs.push_back(number);
    }
    // Missing tokens become empty inputs: "5" with a stereo layout gives 5 and none.
    inputs.resize(count);

    Ensures(inputs.size() == count);
    return inputs;
}

void SourceReader::setInputs(const dtos::immersive::SourceInputs& inputs, juce::UndoManager* undoManager)
{
    juce::StringArray entries;
    // An empty input is written as 0 to hold its place: none and 4 become "0 4". If it were left
    // out, the 4 would move to the first channel. The count is not checked against the layout
    // here.
    for (const auto& input : inputs)
        entries.add(juce::String(input ? input->get() : 0));
    setProperty(ids::SOURCE::inputs, entries.joinIntoString(" "), undoManager);
}

namespace
{
using dtos::immersive::SourceDto;
namespace p = props::source;

// The record's order; the layout goes through setLayout, which also empties the inputs.
const auto recordCopy = std::make_tuple(
    SetterCopy{&ReaderBase::setUuid, &SourceDto::uuid}, FieldCopy{p::name, &SourceDto::name},
    FieldCopy{p::status, &SourceDto::status}, FieldCopy{p::lock, &SourceDto::lock},
    FieldCopy{p::control, &SourceDto::control}, FieldCopy{p::icon, &SourceDto::icon},
    FieldCopy{p::type, &SourceDto::type}, FieldCopy{p::colour, &SourceDto::colour},
    PartCopy{p::x, &SourceDto::position, &Vec3::x}, PartCopy{p::y, &SourceDto::position, &Vec3::y},
    PartCopy{p::z, &SourceDto::position, &Vec3::z}, FieldCopy{p::autoZ, &SourceDto::autoZ},
    FieldCopy{p::performerPanMode, &SourceDto::performerPanMode},
    FieldCopy{p::spatialPanMode, &SourceDto::spatialPanMode},
    FieldCopy{p::distanceMode, &SourceDto::distanceMode}, FieldCopy{p::size, &SourceDto::size},
    FieldCopy{p::gain, &SourceDto::gain}, FieldCopy{p::nearGain, &SourceDto::nearGain},
    SetterCopy{&SourceReader::setOscId, &SourceDto::oscId},
    SetterCopy{&SourceReader::setLayout, &SourceDto::layout},
    SetterCopy{&SourceReader::setInputs, &SourceDto::inputs}, FieldCopy{p::yaw, &SourceDto::yaw},
    FieldCopy{p::pitch, &SourceDto::pitch}, FieldCopy{p::roll, &SourceDto::roll},
    FieldCopy{p::width, &SourceDto::width}, FieldCopy{p::venueLayer, &SourceDto::venueLayer});
} // namespace

void SourceReader::setFromDto(const dtos::immersive::SourceDto& dto, juce::UndoManager* undoManager)
{
    // In recordCopy the layout stands before the inputs; swapped, a changed layout would overwrite
    // the record's inputs with zeros.
    copyRecord(*this, dto, recordCopy, undoManager);
}

} // namespace selvane::vt::immersive

/*
 * Parses the JSON text once, finds the position of the chosen source in one list, and uses that
 * position to pick its row of the matrix. The cells of the row are then paired by index with the
 * output list, and each failed check on the way returns the still empty map.
 */
#include "bridge/venue/DebugDelays.h"

#include <rapidjson/document.h>

#include <cmath>

namespace selvane
{

DebugDelays readDebugDelays(const juce::var& matrixText, const juce::String& sourceUuid)
{
    DebugDelays delays;
    if (!matrixText.isString())
        return delays;

    const auto json = matrixText.toString();
    rapidjson::Document document;
    // Iterative parsing: the text comes from the Core, and deep nesting must not use up the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(json.toRawUTF8(), json.getNumBytesAsUTF8());
    if (document.HasParseError() || !document.IsObject())
        return delays;

    const auto inputs = document.FindMember("inputUuids");
    if (inputs == document.MemberEnd() || !inputs->value.IsArray())
        return delays;
    const auto source = sourceUuid.toStdString();
    // Declared outside the loop because the index found here also selects the matrix row: a source
    // at index 2 of "inputUuids" reads element 2 of "delayMatrix".
    rapidjson::SizeType row = 0;
    bool found = false;
    for (; row < inputs->value.Size(); ++row)
    {
        const auto& input = inputs->value[row];
        if (input.IsString() && std::string(input.GetString(), input.GetStringLength()) == source)
        {
            found = true;
            break;
        }
    }
    if (!found)
        return delays;

    const auto outputs = document.FindMember("outputUuids");
    const auto matrix = document.FindMember("delayMatrix");
    if (outputs == document.MemberEnd() || !outputs->value.IsArray() || matrix == document.MemberEnd() ||
        !matrix->value.IsArray())
        return delays;
    // The two arrays may differ in length, so the index must be checked again before it is used on
    // the matrix.
    if (row >= matrix->value.Size() || !matrix->value[row].IsArray())
        return delays;

    const auto& delayRow = matrix->value[row];
    // The shorter side ends the loop: three delays against two outputs give at most two entries.
    for (rapidjson::SizeType j = 0; j < delayRow.Size() && j < outputs->value.Size(); ++j)
    {
        const auto& output = outputs->value[j];
        const auto& delay = delayRow[j];
        if (!output.IsString() || !delay.IsNumber())
            continue;
        // Narrowing comes before the test, since 1e300 is finite as a double but not as a float.
        const auto ms = static_cast<float>(delay.GetDouble());
        if (!std::isfinite(ms))
            continue;
        delays[juce::String::fromUTF8(output.GetString(), static_cast<int>(output.GetStringLength()))] = ms;
    }
    return delays;
}

} // namespace selvane

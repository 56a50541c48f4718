/*
 * Fills direct inputs from records and looks them up by input channel. Finding, removing and the
 * duplicate check all go through positionOf, a linear scan, so they agree on the first match.
 */
#include "model/show/ChannelReaders.h"

namespace selvane::vt
{

namespace
{
using dtos::DirectInputDto;

const auto directInputRecordCopy =
    std::make_tuple(SetterCopy{&ReaderBase::setUuid, &DirectInputDto::uuid},
                    FieldCopy{props::directInput::gain, &DirectInputDto::gain_dB},
                    FieldCopy{props::directInput::delay, &DirectInputDto::delay_ms},
                    FieldCopy{props::directInput::inputChannel, &DirectInputDto::inputChannel});
} // namespace

void DirectInputReader::setFromDto(const dtos::DirectInputDto& dto)
{
    copyRecord(*this, dto, directInputRecordCopy, nullptr);
}

std::optional<int> DirectInputsReader::positionOf(int inputChannel) const
{
    for (int i = 0; i < size(); ++i)
        if ((*this)[i].getInputChannel() == inputChannel)
            return i;
    return std::nullopt;
}

void DirectInputsReader::addDirectInput(int inputChannel)
{
    if (hasDirectInput(inputChannel))
        return;
    // A fresh random uuid sets each new item apart; gain and delay keep the record's initial
    // values.
    dtos::DirectInputDto dto;
    dto.uuid = juce::Uuid();
    dto.inputChannel = inputChannel;
    add(dto);
}

std::optional<DirectInputReader> DirectInputsReader::findDirectInput(int inputChannel) const
{
    if (const auto position = positionOf(inputChannel))
        return (*this)[*position];
    return std::nullopt;
}

bool DirectInputsReader::removeDirectInput(int inputChannel)
{
    // If two items carry input channel 5, only the lower-indexed one goes and hasDirectInput(5)
    // stays true.
    const auto position = positionOf(inputChannel);
    if (!position)
        return false;
    removeAt(*position);
    return true;
}

} // namespace selvane::vt

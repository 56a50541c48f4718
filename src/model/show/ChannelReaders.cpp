#include "model/show/ChannelReaders.h"

namespace selvane::vt
{

void DirectInputReader::setFromDto(const dtos::DirectInputDto& dto)
{
    setUuid(dto.uuid);
    setGain(dto.gain_dB, nullptr);
    setDelay(dto.delay_ms, nullptr);
    setInputChannel(dto.inputChannel, nullptr);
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
    dtos::DirectInputDto dto;
    dto.uuid = juce::Uuid();
    dto.inputChannel = inputChannel;
    dto.delay_ms = 0.0f;
    dto.gain_dB = -96.0f;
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
    const auto position = positionOf(inputChannel);
    if (!position)
        return false;
    removeAt(*position);
    return true;
}

} // namespace selvane::vt

/*
 * Adds, removes and finds sources in one collection and clears inputs that no longer exist. The
 * three ways of adding end in addSourceFromDto, so a new source starts from a record. A free OSC
 * number is picked before the source joins the collection. Nothing here is cached: numbers and
 * inputs are read from the trees on each call.
 */
#include "model/immersive/SourcesReader.h"

#include "common/log/Log.h"

#include <set>

namespace selvane::vt::immersive
{

SourcesReader::SourcesReader()
    : UuidCollectionReader(createTree(UuidCollection(collections::SOURCES)))
{
}

SourceReader SourcesReader::addSource()
{
    return addSourceWithPosition({});
}

SourceReader SourcesReader::addSourceWithPosition(Vec3 position)
{
    dtos::immersive::SourceDto dto;
    dto.position = position;
    dto.oscId = getNextFreeOscId();
    return addSourceFromDto(dto);
}

SourceReader SourcesReader::addSourceFromDto(const dtos::immersive::SourceDto& dto)
{
    return add(dto);
}

int SourcesReader::getNextFreeOscId() const
{
    std::set<int> used;
    for (const auto source : *this)
    {
        if (source.getControl() != SourceControl::osc)
            continue;
        if (const auto oscId = source.getOscId())
            used.insert(*oscId);
    }

    int candidate = 1;
    // Fills gaps first: with 1, 2 and 4 in use it returns 3, and 1 when none are in use.
    while (used.contains(candidate))
        ++candidate;
    return candidate;
}

std::optional<SourceReader> SourcesReader::findByUuid(const juce::Uuid& uuid) const
{
    return get(uuid);
}

bool SourcesReader::removeSource(const juce::Uuid& uuid)
{
    const auto source = get(uuid);
    if (!source)
        return false;
    removeAt(getValueTree().indexOf(source->getValueTree()));
    return true;
}

void SourcesReader::clearInputsAbove(int numInputChannels)
{
    for (auto source : *this)
    {
        // The number of inputs follows from the layout, so writing back under a guessed layout
        // could pad or cut the stored text.
        if (!source.tryGetLayout())
        {
            LOG_WARNING("Source {}: its layout \"{}\" is unknown; its inputs are left as they are",
                        source.getUuid().toString(),
                        source.getValueTree().getProperty(ids::SOURCE::layout).toString());
            continue;
        }

        auto inputs = source.getInputs();
        bool cleared = false;
        for (auto& input : inputs)
        {
            // With 64 channels, entry 64 stays and 65 is emptied. An entry that is already empty
            // is passed over.
            if (input && input->get() > numInputChannels)
            {
                input.reset();
                cleared = true;
            }
        }
        // Sources without a cleared entry are not written, so they cause no property change.
        if (cleared)
            source.setInputs(inputs, nullptr);
    }
}

} // namespace selvane::vt::immersive

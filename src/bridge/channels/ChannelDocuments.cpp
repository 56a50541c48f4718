/*
 * Turns channel readers into rapidjson values for the page. The two array writers walk their
 * collection and build the records through writeChannel, which passes the dynamics and equaliser
 * on to writeDynamics and writeEq; an output record then gains its direct inputs as an eleventh
 * member. All memory comes from the allocator passed in, so it has to be that of the document the
 * value ends up in, and the value must not outlive that document.
 */
#include "bridge/channels/ChannelDocuments.h"

#include "bridge/channels/ChannelCollections.h"

namespace selvane
{
namespace
{

using web::jsonNumber;
using web::jsonText;

// Serves the expander and the compressor alike; a stage type needs just these six getters.
template <typename Stage>
rapidjson::Value writeProcessor(const Stage& stage, web::JsonAllocator& allocator)
{
    rapidjson::Value record(rapidjson::kObjectType);
    // Member names given as literals are stored by reference, without a copy, which holds because
    // literals live as long as the program.
    record.AddMember("enabled", stage.getEnabled(), allocator);
    record.AddMember("threshold_dB", jsonNumber(stage.getThreshold()), allocator);
    record.AddMember("ratio", jsonNumber(stage.getRatio()), allocator);
    record.AddMember("attack_ms", jsonNumber(stage.getAttack()), allocator);
    record.AddMember("release_ms", jsonNumber(stage.getRelease()), allocator);
    record.AddMember("knee_dB", jsonNumber(stage.getKnee()), allocator);
    return record;
}

/** Members 1 to 10, shared by inputs and outputs; only the hardware member's name differs. */
template <typename Channel>
rapidjson::Value writeChannel(const Channel& channel, const char* hardwareName, web::JsonAllocator& allocator)
{
    rapidjson::Value record(rapidjson::kObjectType);
    record.AddMember("name", jsonText(channel.getName(), allocator), allocator);
    record.AddMember("gain_dB", jsonNumber(channel.getGain()), allocator);
    record.AddMember("mute", channel.getMute(), allocator);
    record.AddMember("solo", channel.getSolo(), allocator);
    // StringRef keeps only the pointer, so hardwareName must outlive the document. Both callers
    // pass a literal; a name built at run time would have to be copied with the allocator instead.
    record.AddMember(rapidjson::StringRef(hardwareName), channel.getHwChannel(), allocator);
    record.AddMember("delay_ms", jsonNumber(channel.getDelay()), allocator);
    record.AddMember("colour", jsonText(channel.getColour(), allocator), allocator);
    record.AddMember("polarisationflip", channel.getPolarisationFlip(), allocator);
    record.AddMember("dynamics", writeDynamics(channel.getDynamics(), allocator), allocator);
    record.AddMember("eq", writeEq(channel.getEq(), allocator), allocator);
    return record;
}

} // namespace

rapidjson::Value writeInputChannels(const vt::InputChannelsReader& channels, web::JsonAllocator& allocator)
{
    rapidjson::Value array(rapidjson::kArrayType);
    // The length is known beforehand, so the array gets its room once instead of growing during
    // the loop.
    array.Reserve(static_cast<rapidjson::SizeType>(channels.size()), allocator);
    for (const auto& channel : channels)
        array.PushBack(writeChannel(channel, "hardwareInput", allocator), allocator);
    return array;
}

rapidjson::Value writeOutputChannels(const vt::OutputChannelsReader& channels, web::JsonAllocator& allocator)
{
    rapidjson::Value array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(channels.size()), allocator);
    for (const auto& channel : channels)
    {
        // Kept in a variable because the record still lacks its direct inputs; pushing it first
        // would move it away.
        auto record = writeChannel(channel, "hardwareOutput", allocator);
        const auto directInputs = findDirectInputs(channel);
        // An output channel without the collection still gets the member, as an empty array, so
        // the page can loop over it without testing for it.
        record.AddMember("directInputs",
                         directInputs ? writeDirectInputs(*directInputs, allocator)
                                      : rapidjson::Value(rapidjson::kArrayType),
                         allocator);
        // PushBack moves the record and leaves a null value behind, which is why a new one is made
        // for the next channel.
        array.PushBack(record, allocator);
    }
    return array;
}

rapidjson::Value writeDynamics(const vt::DynamicsReader& dynamics, web::JsonAllocator& allocator)
{
    rapidjson::Value record(rapidjson::kObjectType);
    record.AddMember("makeupGain_dB", jsonNumber(dynamics.getMakeup()), allocator);
    record.AddMember("expander", writeProcessor(dynamics.getExpander(), allocator), allocator);
    record.AddMember("compressor", writeProcessor(dynamics.getCompressor(), allocator), allocator);
    return record;
}

rapidjson::Value writeEq(const vt::EqReader& eq, web::JsonAllocator& allocator)
{
    rapidjson::Value record(rapidjson::kObjectType);
    record.AddMember("gain_dB", jsonNumber(eq.getGain()), allocator);
    record.AddMember("enabled", eq.getEnabled(), allocator);
    // Made before the look-up, so there is an array to add even when findEqBands gives nothing.
    rapidjson::Value bands(rapidjson::kArrayType);
    if (const auto found = findEqBands(eq))
    {
        bands.Reserve(static_cast<rapidjson::SizeType>(found->size()), allocator);
        for (const auto& band : *found)
        {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("enabled", band.getEnabled(), allocator);
            entry.AddMember("filterType", band.getFilterType(), allocator);
            entry.AddMember("frequency", jsonNumber(band.getFrequency()), allocator);
            entry.AddMember("gain_dB", jsonNumber(band.getGain()), allocator);
            entry.AddMember("q", jsonNumber(band.getQ()), allocator);
            bands.PushBack(entry, allocator);
        }
    }
    // AddMember moves the array out of bands, so this has to follow the loop that fills it.
    record.AddMember("bands", bands, allocator);
    return record;
}

rapidjson::Value writeDirectInputs(const vt::DirectInputsReader& directInputs, web::JsonAllocator& allocator)
{
    rapidjson::Value array(rapidjson::kArrayType);
    array.Reserve(static_cast<rapidjson::SizeType>(directInputs.size()), allocator);
    for (const auto& directInput : directInputs)
    {
        rapidjson::Value record(rapidjson::kObjectType);
        // The page addresses a direct input by this number and not by its place in the array: the
        // direct-input functions take it as their second argument.
        record.AddMember("inputChannel", directInput.getInputChannel(), allocator);
        record.AddMember("gain_dB", jsonNumber(directInput.getGain()), allocator);
        record.AddMember("delay_ms", jsonNumber(directInput.getDelay()), allocator);
        array.PushBack(record, allocator);
    }
    return array;
}

} // namespace selvane

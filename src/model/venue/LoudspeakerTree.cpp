/*
 * Fills loudspeaker trees and keeps the collection that holds them. A new tree first gets its
 * defaults, and setFromDto then overwrites them from a record by walking recordCopy, a table that
 * pairs a property or setter with a record field. PartCopy entries split the two Vec3 fields into
 * single coordinates. A field added to the record needs its own entry in that table, or it is
 * silently not copied.
 */
#include "model/venue/LoudspeakerTree.h"

#include "model/show/ChannelCount.h"

namespace selvane::vt
{

void LoudspeakerType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    // Storing the defaults matters for the output channel: a missing property reads 0, which is a
    // real channel, whereas the stored default is -1 for none.
    addDefaults(tree, props::loudspeaker::defaults);
}

namespace
{
using dtos::venue::LoudspeakerDto;
namespace p = props::loudspeaker;

// The record's order.
const auto recordCopy = std::make_tuple(
    SetterCopy{&ReaderBase::setUuid, &LoudspeakerDto::uuid},
    PartCopy{p::x, &LoudspeakerDto::position, &Vec3::x}, PartCopy{p::y, &LoudspeakerDto::position, &Vec3::y},
    PartCopy{p::z, &LoudspeakerDto::position, &Vec3::z}, FieldCopy{p::num, &LoudspeakerDto::num},
    SetterCopy{&LoudspeakerReader::setName, &LoudspeakerDto::name},
    FieldCopy{p::status, &LoudspeakerDto::status}, FieldCopy{p::group, &LoudspeakerDto::group},
    FieldCopy{p::layer, &LoudspeakerDto::layer}, FieldCopy{p::colour, &LoudspeakerDto::colour},
    FieldCopy{p::type, &LoudspeakerDto::type}, FieldCopy{p::icon, &LoudspeakerDto::icon},
    FieldCopy{p::size, &LoudspeakerDto::size},
    FieldCopy{p::horizontalDispersion, &LoudspeakerDto::horizontalDispersion},
    FieldCopy{p::verticalDispersion, &LoudspeakerDto::verticalDispersion},
    FieldCopy{p::order, &LoudspeakerDto::order}, PartCopy{p::xRef, &LoudspeakerDto::reference, &Vec3::x},
    PartCopy{p::yRef, &LoudspeakerDto::reference, &Vec3::y},
    PartCopy{p::zRef, &LoudspeakerDto::reference, &Vec3::z},
    FieldCopy{p::outputChannel, &LoudspeakerDto::outputChannel},
    FieldCopy{p::delay, &LoudspeakerDto::delay_ms}, FieldCopy{p::gain, &LoudspeakerDto::gain_dB},
    FieldCopy{p::immersivePerformerSystem, &LoudspeakerDto::performerSystem},
    FieldCopy{p::immersiveSpatialSystem, &LoudspeakerDto::spatialSystem},
    FieldCopy{p::immersivePerformerDelayOffset, &LoudspeakerDto::performerDelayOffset},
    FieldCopy{p::immersivePerformerGainOffset, &LoudspeakerDto::performerGainOffset},
    FieldCopy{p::immersiveSpatialDelayOffset, &LoudspeakerDto::spatialDelayOffset},
    FieldCopy{p::immersiveSpatialGainOffset, &LoudspeakerDto::spatialGainOffset},
    FieldCopy{p::rezereredStatus, &LoudspeakerDto::rezereredStatus},
    FieldCopy{p::rezereredGainOffset, &LoudspeakerDto::rezereredGainOffset},
    FieldCopy{p::rezereredDelayOffset, &LoudspeakerDto::rezereredDelayOffset},
    FieldCopy{p::rezereredHeight, &LoudspeakerDto::rezereredHeight},
    FieldCopy{p::tvlStatus, &LoudspeakerDto::tvlStatus},
    FieldCopy{p::tvlGainOffset, &LoudspeakerDto::tvlGainOffset},
    FieldCopy{p::tvlDelayOffset, &LoudspeakerDto::tvlDelayOffset});
} // namespace

void LoudspeakerReader::setFromDto(const dtos::venue::LoudspeakerDto& dto)
{
    // The table's order decides where properties the tree lacks are appended, so reordering its
    // entries changes the layout of new trees.
    copyRecord(*this, dto, recordCopy, nullptr);
}

LoudspeakersReader::LoudspeakersReader()
    : UuidCollectionReader(createTree(UuidCollection(collections::LOUDSPEAKERS)))
{
}

// System counts are not touched here. A caller has to read the loudspeaker's two system links
// before the removal and recount those systems afterwards.
bool LoudspeakersReader::removeByUuid(const juce::Uuid& uuid)
{
    for (int i = 0; i < size(); ++i)
    {
        const auto item = (*this)[i];
        // An item without a uuid is skipped before getUuid is asked, so it can never match.
        if (item.hasProperty(ids::_special::uuid) && item.getUuid() == uuid)
        {
            // Removal shifts the later indices, so the loop ends here instead of going on with a
            // stale position.
            removeAt(i);
            return true;
        }
    }
    return false;
}

void LoudspeakersReader::clearOutputChannelsFrom(int count)
{
    if (!checkedChannelCount(count, "output channel", "Loudspeakers"))
        return;
    // With a count of 2, channels 0 and 1 stay while 2 and above become -1. Loudspeakers already
    // at -1 are not written, as an accepted count is at least 0. The change is made without an
    // undo manager.
    for (auto loudspeaker : *this)
        if (loudspeaker.getOutputChannel() >= count)
            loudspeaker.setOutputChannel(-1, nullptr);
}

} // namespace selvane::vt

#include "model/venue/LoudspeakerTree.h"

#include "model/show/ChannelCount.h"
#include "model/venue/StoredValues.h"

namespace selvane::vt
{

namespace
{
const juce::Colour defaultLoudspeakerColour{0xffff0000};
} // namespace

void LoudspeakerType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    namespace id = ids::LOUDSPEAKER;
    tree.setProperty(id::x, toVar(0.0f), nullptr);
    tree.setProperty(id::y, toVar(0.0f), nullptr);
    tree.setProperty(id::z, toVar(0.0f), nullptr);
    tree.setProperty(id::name, toVar(juce::String()), nullptr);
    tree.setProperty(id::num, toVar(0), nullptr);
    tree.setProperty(id::colour, toVar(defaultLoudspeakerColour), nullptr);
    tree.setProperty(id::group, toVar(juce::String()), nullptr);
    tree.setProperty(id::status, toVar(LoudspeakerStatus::enabled), nullptr);
    tree.setProperty(id::layer, toVar(juce::String()), nullptr);
    tree.setProperty(id::icon, toVar(LoudspeakerIcon::custom), nullptr);
    tree.setProperty(id::size, toVar(LoudspeakerSize::medium), nullptr);
    tree.setProperty(id::type, toVar(LoudspeakerKind::point), nullptr);
    tree.setProperty(id::horizontalDispersion, toVar(0.0f), nullptr);
    tree.setProperty(id::verticalDispersion, toVar(0.0f), nullptr);
    tree.setProperty(id::order, toVar(LoudspeakerOrder::first), nullptr);
    tree.setProperty(id::xRef, toVar(0.0f), nullptr);
    tree.setProperty(id::yRef, toVar(0.0f), nullptr);
    tree.setProperty(id::zRef, toVar(0.0f), nullptr);
    tree.setProperty(id::outputChannel, toVar(-1), nullptr);
    tree.setProperty(id::delay_ms, toVar(0.0f), nullptr);
    tree.setProperty(id::gain_dB, toVar(0.0f), nullptr);
    tree.setProperty(id::immersivePerformerGainOffset, toVar(0.0f), nullptr);
    tree.setProperty(id::immersivePerformerDelayOffset, toVar(0.0f), nullptr);
    tree.setProperty(id::immersiveSpatialGainOffset, toVar(0.0f), nullptr);
    tree.setProperty(id::immersiveSpatialDelayOffset, toVar(0.0f), nullptr);
    tree.setProperty(id::rezerered_status, toVar(RezereredStatus::disabled), nullptr);
    tree.setProperty(id::rezerered_gainOffset, toVar(0.0f), nullptr);
    tree.setProperty(id::rezerered_delayOffset, toVar(0.0f), nullptr);
    tree.setProperty(id::rezerered_height, toVar(0), nullptr);
    tree.setProperty(id::tvl_status, toVar(TvlStatus::disabled), nullptr);
    tree.setProperty(id::tvl_gainOffset, toVar(0.0f), nullptr);
    tree.setProperty(id::tvl_delayOffset, toVar(0.0f), nullptr);
}

juce::Colour LoudspeakerReader::getColour() const
{
    return getProperty<juce::Colour>(ids::LOUDSPEAKER::colour, defaultLoudspeakerColour);
}

LoudspeakerStatus LoudspeakerReader::getStatus() const
{
    return venue::readEnum(*this, ids::LOUDSPEAKER::status, LoudspeakerStatus::enabled);
}

LoudspeakerIcon LoudspeakerReader::getIcon() const
{
    return venue::readEnum(*this, ids::LOUDSPEAKER::icon, LoudspeakerIcon::custom);
}

LoudspeakerSize LoudspeakerReader::getSize() const
{
    return venue::readEnum(*this, ids::LOUDSPEAKER::size, LoudspeakerSize::medium);
}

LoudspeakerKind LoudspeakerReader::getType() const
{
    return venue::readEnum(*this, ids::LOUDSPEAKER::type, LoudspeakerKind::point);
}

LoudspeakerOrder LoudspeakerReader::getOrder() const
{
    return venue::readEnum(*this, ids::LOUDSPEAKER::order, LoudspeakerOrder::first);
}

RezereredStatus LoudspeakerReader::getRezereredStatus() const
{
    return venue::readEnum(*this, ids::LOUDSPEAKER::rezerered_status, RezereredStatus::disabled);
}

TvlStatus LoudspeakerReader::getTvlStatus() const
{
    return venue::readEnum(*this, ids::LOUDSPEAKER::tvl_status, TvlStatus::disabled);
}

void LoudspeakerReader::setFromDto(const dtos::venue::LoudspeakerDto& dto)
{
    setUuid(dto.uuid);
    setX(dto.position.x, nullptr);
    setY(dto.position.y, nullptr);
    setZ(dto.position.z, nullptr);
    setNum(dto.num, nullptr);
    setName(dto.name, nullptr);
    setStatus(dto.status, nullptr);
    setGroup(dto.group, nullptr);
    setLayer(dto.layer, nullptr);
    setColour(dto.colour, nullptr);
    setType(dto.type, nullptr);
    setIcon(dto.icon, nullptr);
    setSize(dto.size, nullptr);
    setHorizontalDispersion(dto.horizontalDispersion, nullptr);
    setVerticalDispersion(dto.verticalDispersion, nullptr);
    setOrder(dto.order, nullptr);
    setXRef(dto.reference.x, nullptr);
    setYRef(dto.reference.y, nullptr);
    setZRef(dto.reference.z, nullptr);
    setOutputChannel(dto.outputChannel, nullptr);
    setDelay(dto.delay_ms, nullptr);
    setGain(dto.gain_dB, nullptr);
    setImmersivePerformerSystem(dto.performerSystem, nullptr);
    setImmersiveSpatialSystem(dto.spatialSystem, nullptr);
    setImmersivePerformerDelayOffset(dto.performerDelayOffset, nullptr);
    setImmersivePerformerGainOffset(dto.performerGainOffset, nullptr);
    setImmersiveSpatialDelayOffset(dto.spatialDelayOffset, nullptr);
    setImmersiveSpatialGainOffset(dto.spatialGainOffset, nullptr);
    setRezereredStatus(dto.rezereredStatus, nullptr);
    setRezereredGainOffset(dto.rezereredGainOffset, nullptr);
    setRezereredDelayOffset(dto.rezereredDelayOffset, nullptr);
    setRezereredHeight(dto.rezereredHeight, nullptr);
    setTvlStatus(dto.tvlStatus, nullptr);
    setTvlGainOffset(dto.tvlGainOffset, nullptr);
    setTvlDelayOffset(dto.tvlDelayOffset, nullptr);
}

LoudspeakersReader::LoudspeakersReader()
    : UuidCollectionReader(createTree(UuidCollection(collections::LOUDSPEAKERS)))
{
}

bool LoudspeakersReader::removeByUuid(const juce::Uuid& uuid)
{
    for (int i = 0; i < size(); ++i)
    {
        const auto item = (*this)[i];
        if (item.hasProperty(ids::_special::uuid) && item.getUuid() == uuid)
        {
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
    for (auto loudspeaker : *this)
        if (loudspeaker.getOutputChannel() >= count)
            loudspeaker.setOutputChannel(-1, nullptr);
}

} // namespace selvane::vt

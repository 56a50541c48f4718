/*
 * Keeps a parsed copy of the followed tree's "data" in step with it, for changes made here and
 * elsewhere.
 */
#include "bridge/venue/VenueModelState.h"

namespace selvane
{

VenueModelState::VenueModelState()
{
    setReader(reader);
}

VenueModelState::~VenueModelState()
{
    reader.removeListener(this);
}

void VenueModelState::setReader(const vt::VenueModelReader& newReader)
{
    // The listener must leave the old tree before reader is replaced, since afterwards the old
    // tree can no longer be reached through it.
    reader.removeListener(this);
    reader = newReader;
    reader.addListener(this);
    model = VenueModelRecord::fromJson(reader.getData());
}

void VenueModelState::setModel(const VenueModelRecord& record)
{
    // Set before the write, so the record is right whether or not setData leads to
    // propertyChanged.
    model = record;
    reader.setData(record.toJson(), nullptr);
    reader.setScaleX(1.0f, nullptr);
    reader.setScaleY(1.0f, nullptr);
    reader.setScaleZ(1.0f, nullptr);
    reader.setPositionX(0.0f, nullptr);
    reader.setPositionY(0.0f, nullptr);
    reader.setPositionZ(0.0f, nullptr);
    reader.setYaw(0.0f, nullptr);
    reader.setPitch(0.0f, nullptr);
    reader.setRoll(0.0f, nullptr);
}

void VenueModelState::clearModel()
{
    model = {};
    reader.setData({}, nullptr);
}

void VenueModelState::propertyChanged(juce::ValueTree&, const juce::Identifier& property)
{
    // Scale, position and orientation changes must not cost a parse of the whole model text.
    if (property != ids::VENUE_MODEL::data)
        return;
    auto parsed = VenueModelRecord::fromJson(reader.getData());
    std::swap(model, parsed);
}

} // namespace selvane

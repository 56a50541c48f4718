/*
 * Fills new venue trees with their starting values: the overrides write a fixed set of defaults
 * and, for a layer, hang a collection below it. A juce::ValueTree is a handle that shares its node
 * with its copies, so writing through the by-value parameter changes the caller's tree. The writes
 * pass a null undo manager, so they add no undo step. Existing values are not checked: running a
 * method again on a tree in use resets the properties it names.
 */
#include "model/venue/VenueTypes.h"

namespace selvane::vt
{

void BoundariesType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::BOUNDARIES::minX, toVar(-20.0f), nullptr);
    tree.setProperty(ids::BOUNDARIES::minY, toVar(-20.0f), nullptr);
    tree.setProperty(ids::BOUNDARIES::minZ, toVar(-20.0f), nullptr);
    tree.setProperty(ids::BOUNDARIES::maxX, toVar(20.0f), nullptr);
    tree.setProperty(ids::BOUNDARIES::maxY, toVar(20.0f), nullptr);
    tree.setProperty(ids::BOUNDARIES::maxZ, toVar(20.0f), nullptr);
}

void VenueLayerType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    // A default-constructed juce::Uuid is random, so two layers made in a row get different ids,
    // and a second call on the same tree would replace the id it had.
    tree.setProperty(ids::_special::uuid, toVar(juce::Uuid()), nullptr);
    tree.setProperty(ids::VENUELAYER::name, toVar(juce::String()), nullptr);
    tree.setProperty(ids::VENUELAYER::colour, toVar(juce::Colours::white), nullptr);
    tree.setProperty(ids::VENUELAYER::type, toVar(VenueLayerKind::surface), nullptr);
    tree.setProperty(ids::VENUELAYER::position, toVar(Vec3()), nullptr);
    tree.setProperty(ids::VENUELAYER::rotation, toVar(Quaternion()), nullptr);
}

void VenueLayerType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    // The append is unconditional: calling this twice on one tree would leave the layer with two
    // POINTS collections.
    tree.appendChild(createTree(IndexedCollection(collections::POINTS)), nullptr);
}

void PointType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::POINT::position, toVar(Point2D()), nullptr);
}

// This body writes neither the fades nor "venueLayer" and "systemToAlignTo". Where nothing else
// has set them, ValueTree::getProperty gives a void var, so a reader needs its own fallback.
void PerformerSystemType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::_special::uuid, toVar(juce::Uuid()), nullptr);
    tree.setProperty(ids::PERFORMER_SYSTEM::name, toVar(juce::String()), nullptr);
    tree.setProperty(ids::PERFORMER_SYSTEM::type, toVar(PerformerSystemKind::disabled), nullptr);
    tree.setProperty(ids::PERFORMER_SYSTEM::assignedSpeakersCount, toVar(Count<256>(0)), nullptr);
    tree.setProperty(ids::PERFORMER_SYSTEM::maxSpeakersCount, toVar(Count<256>(0)), nullptr);
    tree.setProperty(ids::PERFORMER_SYSTEM::sizeMultiplier, toVar(1.0f), nullptr);
}

void SpatialSystemType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::_special::uuid, toVar(juce::Uuid()), nullptr);
    tree.setProperty(ids::SPATIAL_SYSTEM::name, toVar(juce::String()), nullptr);
    tree.setProperty(ids::SPATIAL_SYSTEM::type, toVar(SpatialSystemKind::disabled), nullptr);
    tree.setProperty(ids::SPATIAL_SYSTEM::assignedSpeakersCount, toVar(Count<256>(0)), nullptr);
    tree.setProperty(ids::SPATIAL_SYSTEM::maxSpeakersCount, toVar(Count<256>(0)), nullptr);
    tree.setProperty(ids::SPATIAL_SYSTEM::sizeMultiplier, toVar(1.0f), nullptr);
}

void VenueModelType::addDefaultChildren(juce::ValueTree tree) const
{
    // The model's properties live here rather than in addDefaultProperties; no base call.
    tree.setProperty(ids::VENUE_MODEL::data, toVar(juce::String()), nullptr);
    // The defaults from here on are the neutral placement: multiplying by 1, moving by 0 and
    // turning by 0 leaves a coordinate of 3 at 3. A scale of 0 would flatten the model on that
    // axis.
    tree.setProperty(ids::VENUE_MODEL::scaleX, toVar(1.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::scaleY, toVar(1.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::scaleZ, toVar(1.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::positionX, toVar(0.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::positionY, toVar(0.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::positionZ, toVar(0.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::yaw_deg, toVar(0.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::pitch_deg, toVar(0.0f), nullptr);
    tree.setProperty(ids::VENUE_MODEL::roll_deg, toVar(0.0f), nullptr);
}

} // namespace selvane::vt

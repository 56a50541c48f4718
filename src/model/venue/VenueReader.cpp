/*
 * Builds the default venue tree and gives access to its parts through readers that share its
 * nodes. The default constructors create a new tree, while the others wrap an existing one. The
 * stage layer is completed on its own and then attached, and the systems and model come from their
 * own functions.
 */
#include "model/venue/VenueReader.h"

namespace selvane::vt
{

// Delegates to the tree constructor, so the subscription to the event queue is made in one place.
BoundariesReader::BoundariesReader()
    : BoundariesReader(createTree(BoundariesType{}))
{
}

BoundariesReader::BoundariesReader(juce::ValueTree tree)
    : Reader(std::move(tree))
    , MessageSubscriptionHandler(EventQueue::getGlobal())
{
}

BoundingBox BoundariesReader::getBounds() const
{
    return {{getMinX(), getMinY(), getMinZ()}, {getMaxX(), getMaxY(), getMaxZ()}};
}

// These are six separate writes, so a listener can see a half-changed box. Moving x from 0..1 to
// 5..6 passes through a state with minX 5 and maxX 1.
void BoundariesReader::setBounds(const BoundingBox& bounds, juce::UndoManager* um)
{
    setMinX(bounds.min.x, um);
    setMinY(bounds.min.y, um);
    setMinZ(bounds.min.z, um);
    setMaxX(bounds.max.x, um);
    setMaxY(bounds.max.y, um);
    setMaxZ(bounds.max.z, um);
}

void BoundariesReader::handleMessage(const dtos::venue::BoundariesDto&)
{
    // Nothing sends boundary messages; the boundaries are read from the tree.
}

juce::ValueTree createDefaultVenueModelTree()
{
    return createTree(VenueModelType{});
}

juce::ValueTree createDefaultVenueTree()
{
    // The root has no type node to supply its properties, so the name is added by hand below.
    auto tree = createVersionedTree(types::VENUE);
    tree.setProperty(ids::VENUE::name, toVar(juce::String()), nullptr);
    tree.appendChild(createTree(BoundariesType{}), nullptr);
    tree.appendChild(createTree(UuidCollection(collections::MICROPHONES)), nullptr);
    tree.appendChild(createTree(UuidCollection(collections::LOUDSPEAKERS)), nullptr);

    dtos::venue::VenueLayerDto stage;
    stage.uuid = juce::Uuid();
    stage.name = "Stage";
    // In ARGB order: alpha ff, red 00, green 00, blue ff.
    stage.colour = juce::Colour(0xff0000ff);
    stage.type = VenueLayerKind::stage;
    stage.position = Vec3(0.0f, 0.0f, 0.0f);
    stage.rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    // A square of side 2 centred on the origin, listed corner by corner around its edge without
    // repeating the first point.
    stage.points = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    VenueLayerReader layer(createTree(VenueLayerType{}));
    layer.setFromDto(stage);
    auto layers = createTree(UuidCollection(collections::VENUELAYERS));
    layers.appendChild(layer.getValueTree(), nullptr);
    tree.appendChild(layers, nullptr);

    tree.appendChild(createDefaultVenueSystemsTree(), nullptr);
    tree.appendChild(createDefaultVenueModelTree(), nullptr);
    return tree;
}

// Each call makes new uuids for the layer and the systems, so two default venues share none.
VenueReader::VenueReader()
    : Reader(createDefaultVenueTree())
{
}

LoudspeakersReader VenueReader::getLoudspeakers() const
{
    return LoudspeakersReader(findUuidCollection(getValueTree(), collections::LOUDSPEAKERS));
}

VenueLayersReader VenueReader::getVenueLayers() const
{
    return VenueLayersReader(findUuidCollection(getValueTree(), collections::VENUELAYERS));
}

} // namespace selvane::vt

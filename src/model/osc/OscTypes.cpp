/*
 * Fills new OSC nodes with their default properties and children and assembles the default OSC
 * tree from them. The kind of each default matters beyond its value, because io::isNumberProperty
 * learns from these trees which properties hold numbers. The collections appended here are the
 * ones that the readers in OscReaders.cpp expect to find.
 */
#include "model/osc/OscTypes.h"

namespace selvane::vt
{

// The tree is passed by value, but a juce::ValueTree is a handle to a shared node, so these writes
// reach the caller's tree.
void MainOscType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    tree.setProperty(ids::MainOSC::port, toVar("9999"), nullptr);
    tree.setProperty(ids::MainOSC::enabled, toVar(true), nullptr);
    tree.setProperty(ids::MainOSC::backupPort, toVar("9998"), nullptr);
    tree.setProperty(ids::MainOSC::backupEnabled, toVar(false), nullptr);
}

void CustomOscModuleType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    // Drawn anew on each call, so two default modules do not share an id.
    tree.setProperty(ids::CUSTOM_OSC_MODULE::id, toUuidText(juce::Uuid()), nullptr);
    tree.setProperty(ids::CUSTOM_OSC_MODULE::enabled, toVar(true), nullptr);
    tree.setProperty(ids::CUSTOM_OSC_MODULE::name, toVar("Custom OSC"), nullptr);
    tree.setProperty(ids::CUSTOM_OSC_MODULE::port, toVar(-1), nullptr);
    tree.setProperty(ids::CUSTOM_OSC_MODULE::selvaneInterface, toVar(false), nullptr);
}

void CustomOscModuleType::addDefaultChildren(juce::ValueTree tree) const
{
    TypeNode::addDefaultChildren(tree);
    tree.appendChild(createTree(UuidCollection(collections::CUSTOM_OSC_MODULE_TRANSLATIONS)), nullptr);
}

void CustomOscModuleTranslationType::addDefaultProperties(juce::ValueTree tree) const
{
    TypeNode::addDefaultProperties(tree);
    namespace p = ids::CUSTOM_OSC_MODULE_TRANSLATION;
    tree.setProperty(p::id, toUuidText(juce::Uuid()), nullptr);
    tree.setProperty(p::source, toVar(juce::String()), nullptr);
    tree.setProperty(p::translation, toVar(juce::String()), nullptr);
    tree.setProperty(p::properties, toVar(juce::String()), nullptr);
}

juce::ValueTree createDefaultOscTree()
{
    auto tree = createVersionedTree(types::OSC);
    tree.appendChild(createTree(MainOscType{}), nullptr);
    tree.appendChild(createTree(UuidCollection(collections::CUSTOM_OSC_MODULES)), nullptr);
    return tree;
}

} // namespace selvane::vt

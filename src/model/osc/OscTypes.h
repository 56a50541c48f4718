#pragma once

// The OSC tree: the main OSC input's settings (MainOSC) and the custom OSC modules
// ("CUSTOM_OSC_MODULES"), each with its translations ("CUSTOM_OSC_MODULE_TRANSLATIONS").

#include "model/vt/Framework.h"

namespace selvane::vt
{

namespace dtos
{

/** The data a custom module is filled from; a default record is a new module with a fresh
    uuid and a fresh id. */
struct CustomOscModuleDto
{
    juce::Uuid uuid;
    juce::String id = toUuidText(juce::Uuid());
    bool enabled = true;
    juce::String name{"Custom OSC"};
    int port = -1;
    bool selvaneInterface = false;
};

/** The data a translation is filled from; a default record is a new translation with a fresh
    uuid and id, no source and the target "-" (none chosen yet). */
struct CustomOscModuleTranslationDto
{
    juce::Uuid uuid;
    juce::String id = toUuidText(juce::Uuid());
    juce::String source;
    juce::String translation{"-"};
};

} // namespace dtos

/** Names the OSC tree for its reader; the tree itself is built by createDefaultOscTree. */
struct OscType
{
};

/** MainOSC: "port" "9999", "enabled" true, "backupPort" "9998", "backupEnabled" false. The
    ports are stored as texts here and as ints by the page; readers take either. */
class MainOscType : public TypeNode<NoDtoSupport>
{
public:
    MainOscType()
        : TypeNode(types::MainOSC)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** CUSTOM_OSC_MODULE: a fresh random "id", "enabled" true, "name" "Custom OSC", "port" -1
    (closed), "selvaneInterface" false; an empty translations collection. */
class CustomOscModuleType : public TypeNode<dtos::CustomOscModuleDto>
{
public:
    CustomOscModuleType()
        : TypeNode(types::CUSTOM_OSC_MODULE)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
    void addDefaultChildren(juce::ValueTree tree) const override;
};

/** CUSTOM_OSC_MODULE_TRANSLATION: a fresh random "id", then empty "source", "translation" and
    "properties". */
class CustomOscModuleTranslationType : public TypeNode<dtos::CustomOscModuleTranslationDto>
{
public:
    CustomOscModuleTranslationType()
        : TypeNode(types::CUSTOM_OSC_MODULE_TRANSLATION)
    {
    }

    void addDefaultProperties(juce::ValueTree tree) const override;
};

/** A new OSC tree: a default MainOSC, then the empty "CUSTOM_OSC_MODULES" collection. */
juce::ValueTree createDefaultOscTree();

} // namespace selvane::vt

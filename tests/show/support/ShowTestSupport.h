#pragma once

// Helpers shared by the show tests: a show changed in every top-level tree, the trees of a show
// as text for comparing two shows, and show and snapshot files written by hand. The snapshot
// tests' helpers (what was logged, a tree as text) come with it.

#include "show/local/LocalShow.h"
#include "snapshots/support/SnapshotTestSupport.h"
#include "support/TempFolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <string>

namespace selvane::test
{

/** A local show whose OSC ports bind 127.0.0.1 only: the address is set before the message
    loop runs, so no port of it is ever opened on other interfaces. */
class TestShow : public LocalShow
{
public:
    explicit TestShow(const juce::File& file = {})
        : LocalShow(ShowType::local, file)
    {
        getOSCManager().setBindAddress("127.0.0.1");
    }
};

/** The trees a show file keeps: SHOW without "isDirty", CHANNELS, VENUE, IMMERSIVE and OSC. */
inline std::string storedTreesText(const Show& show)
{
    auto showTree = show.getShowReader().getValueTree().createCopy();
    showTree.removeProperty(ids::SHOW::isDirty, nullptr);
    return fullText(showTree) + fullText(show.getChannelsReader().getValueTree()) +
           fullText(show.getVenueReader().getValueTree()) +
           fullText(show.getImmersiveReader().getValueTree()) + fullText(show.getOscReader().getValueTree());
}

/** Changes every tree a show file keeps; returns the uuid of the first source it adds. */
inline juce::Uuid changeEveryTree(Show& show, int inputs = 24, int outputs = 12)
{
    auto showReader = show.getShowReader();
    showReader.setName("Gala night", nullptr);
    showReader.setNumInputChannels(inputs, nullptr);
    showReader.setNumOutputChannels(outputs, nullptr);

    auto channels = show.getChannelsReader();
    auto input = channels.getInputChannels()[2];
    input.setName("Kick", nullptr);
    input.setGain(-6.5f, nullptr);
    input.setMute(true, nullptr);
    input.getEq().getBands()[3].setFrequency(1234.5f, nullptr);
    auto output = channels.getOutputChannels()[1];
    output.setDelay(12.25f, nullptr);
    output.getDirectInputs().addDirectInput(3);

    auto venue = show.getVenueReader();
    venue.setName("Hall", nullptr);
    venue.getBoundaries().setMaxX(21.0f, nullptr);
    vt::dtos::venue::LoudspeakerDto speaker;
    speaker.uuid = juce::Uuid();
    speaker.position = {1.0f, 2.0f, 3.0f};
    speaker.num = 7;
    speaker.name = juce::String("Left");
    venue.getLoudspeakers().addLoudspeaker(speaker).setOutputChannel(5, nullptr);
    venue.getVenueModel().setData("bW9kZWw=", nullptr);

    auto sources = show.getImmersiveReader().getSources();
    auto first = sources.addSourceWithPosition({0.25f, -0.5f, 0.75f});
    first.setName("Voice", nullptr);
    first.setSize(0.4f, nullptr);
    first.setInputs({Number<512>(2)}, nullptr);
    sources.addSourceWithPosition({-0.1f, 0.2f, 0.0f}).setName("Choir", nullptr);

    auto osc = show.getOscReader();
    osc.getMainOsc().setPort(-1, nullptr);
    auto modules = osc.getCustomModules();
    auto module = *modules.findById(modules.addModule());
    module.setName("Desk", nullptr);
    module.setPort(-1, nullptr);
    module.getTranslations().addTranslation("/desk/fader");
    return first.getUuid();
}

/** A show file with the given text. */
inline juce::File writeShowFile(const TempFolder& temp, const juce::String& name, const juce::String& text)
{
    const auto file = temp.getChildFile(name + LocalShow::fileExtension);
    file.getParentDirectory().createDirectory();
    file.replaceWithText(text, false, false, nullptr);
    return file;
}

/** The show file of a saved show as text. */
inline juce::String savedText(const LocalShow& show)
{
    return show.getFile().loadFileAsString();
}

/** A snapshot file with the given root "transitionTime_s" (none when negative). */
inline juce::File writeSnapshotFile(const juce::File& sectionFolder, const juce::String& name, double time)
{
    juce::XmlElement root("snapshotFile");
    root.setAttribute("type", "selvane-snapshot");
    root.setAttribute("version", 1);
    root.setAttribute("name", name);
    if (time >= 0.0)
        root.setAttribute("transitionTime_s", time);
    root.createNewChildElement("data")->addTextElement("AAAA");
    const auto file = sectionFolder.getChildFile(name + ".xml");
    root.writeTo(file);
    return file;
}

} // namespace selvane::test

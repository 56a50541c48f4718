#pragma once

// A local show's OSC control, built in the order a local show builds it: the Show base with
// its readers and channel-count upkeep; the OSC manager, given a reference to the snapshot hub
// that is only built after it; the snapshot hub over a snapshot folder with its four section
// managers; then the stored settings, laid onto the live OSC tree the way a show file's are,
// so that they reach the manager as tree changes. And a test fixture of such a show with its
// main port open.

#include "model/show/ChannelCountUpkeep.h"
#include "model/show/Show.h"
#include "model/upgrade/ApplyTree.h"
#include "osc/OSCManager.h"
#include "osc/support/OscTestSupport.h"
#include "snapshots/folder/SnapshotDirectoryWatcher.h"
#include "snapshots/hub/SnapshotHub.h"
#include "support/TempFolder.h"

namespace selvane::test
{

/** Everything a tree holds, as text, for comparing before and after. */
inline std::string fullText(const juce::ValueTree& tree)
{
    return tree.toXmlString().toStdString();
}

/** The show the fixture stands for; its snapshot operations go to the fixture's hub. */
class OscTestShow : public Show
{
public:
    OscTestShow()
        : Show(ShowType::local)
    {
    }

    void save(SaveCallback onDone) override
    {
        if (onDone)
            onDone(SaveResult::failure);
    }
    void forEachSnapshotSection(SectionFunction fn) const override
    {
        getSnapshotsListReader().forEachSection(std::move(fn));
    }
    void loadSnapshot(const juce::String&, const juce::String&, std::optional<double>, ReplyCallback) override
    {
    }
    void saveSnapshot(const juce::String&, const juce::String&, ReplyCallback) override {}
    void deleteSnapshot(const juce::String&, const juce::String&, ReplyCallback) override {}

    vt::ChannelCountUpkeep upkeep{getShowReader(), getChannelsReader(), getImmersiveReader(),
                                  getVenueReader()};
};

/** A stored OSC tree as a show file holds it: MainOSC closed unless given a port. */
struct StoredOsc
{
    StoredOsc() { osc.getMainOsc().setPort(-1, nullptr); }

    StoredOsc& mainPort(int port, bool enabled = true)
    {
        osc.getMainOsc().setPort(port, nullptr);
        osc.getMainOsc().setEnabled(enabled, nullptr);
        return *this;
    }

    /** Adds a custom module; returns its reader for further settings. */
    vt::CustomOscModuleReader addModule(const juce::String& id, int port, bool selvaneInterface = false)
    {
        auto modules = osc.getCustomModules();
        const auto added = *modules.findById(modules.addModule());
        vt::CustomOscModuleReader module(added.getValueTree());
        module.setId(id, nullptr);
        module.setPort(port, nullptr);
        module.setSelvaneInterface(selvaneInterface, nullptr);
        return module;
    }

    vt::OscReader osc;
};

/** Adds a translation to a module tree as the page does (the address, then the options, then
    the target); returns its id. */
inline juce::String addTranslation(const vt::CustomOscModuleReader& module, const juce::String& source,
                                   const juce::String& target, const juce::String& properties = {})
{
    auto translations = module.getTranslations();
    const auto id = translations.addTranslation(source);
    auto translation = *translations.findById(id);
    translation.setProperties(properties, nullptr);
    translation.setTranslation(target, nullptr);
    return id;
}

class LocalOscShow
{
public:
    /** Every port of the manager binds 127.0.0.1. */
    explicit LocalOscShow(const StoredOsc& stored = {})
    {
        oscManager.setBindAddress("127.0.0.1");
        watcher.setDirectory(folder.getChildFile("snapshots"));
        hub.createManagers(show.getChannelsReader(), show.getImmersiveReader(), show.getVenueReader());
        vt::applyTree(show.getOscReader().getValueTree(), stored.osc.getValueTree().createCopy(),
                      [](const juce::ValueTree&, juce::ValueTree&) { return true; });
    }

    vt::MainOscReader mainOsc() const { return show.getOscReader().getMainOsc(); }
    vt::CustomOscModulesReader customModules() const { return show.getOscReader().getCustomModules(); }
    vt::ChannelsReader channels() const { return show.getChannelsReader(); }
    vt::immersive::SourcesReader sources() const { return show.getImmersiveReader().getSources(); }

    vt::immersive::SourceReader addSource(const juce::String& name, std::optional<int> oscId)
    {
        return test::addSource(sources(), name, oscId);
    }

    OscTestShow show;
    TempFolder folder;
    SnapshotDirectoryWatcher watcher;
    OSCManager oscManager{show.getOscReader(), show.getChannelsReader(), show.getImmersiveReader(),
                          show.getVenueReader(), hub};
    SnapshotHub hub{watcher, show.getSnapshotsListReader()};
};

/** A local show whose main port is open on 127.0.0.1, and a sender to that port. */
class MainPortTest : public ::testing::Test
{
protected:
    MainPortTest()
        : show(StoredOsc().mainPort(port))
    {
    }

    void SetUp() override
    {
        ASSERT_GT(port, 0);
        ASSERT_TRUE(pumpUntil([&] { return isIdle(show.oscManager.getMainModule()); }));
    }

    void send(const std::string& address, const std::vector<oscwire::Arg>& args = {})
    {
        ASSERT_TRUE(sender.send(port, oscwire::message(address, args)));
    }

    int port = oscwire::freePort();
    LocalOscShow show;
    oscwire::Sender sender;
};

} // namespace selvane::test

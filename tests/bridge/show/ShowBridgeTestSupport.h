#pragma once

// A show bridge on a test show manager: scripted dialogs and save question, a home folder of
// the test's own, and a revealer that writes down what it was asked to show.

#include "bridge/kit/Json.h"
#include "bridge/show/ShowManagementInterface.h"
#include "bridge/support/BridgeHarness.h"
#include "bridge/support/BridgeRig.h"
#include "corelink/sync/SyncTreeIds.h"
#include "coresim/RequestHandler.h"
#include "show/local/OfflineShow.h"

#include <gtest/gtest.h>

#include <vector>

namespace selvane::test
{

class ShowBridgeFixture : public ::testing::Test
{
protected:
    ManagerRig& managerRig() { return rig.rig; }
    ScriptedFileDialogs& dialogs() { return rig.rig.dialogs; }
    ScriptedSavePrompt& prompt() { return rig.rig.prompt; }
    ShowManager& manager() { return rig.manager(); }

    /** "show.json" as the page gets it, with the temporary folder written as "<temp>". */
    juce::String showJson() const
    {
        return web::toJsonText(bridge.getShowState())
            .replace(rig.rig.temp.getFile().getFullPathName(), "<temp>");
    }
    juce::var showState() const { return juce::JSON::parse(web::toJsonText(bridge.getShowState())); }

    juce::StringArray recentPaths()
    {
        juce::StringArray paths;
        for (const auto& entry : manager().getRecentlyOpenedShows().getEntries())
            paths.add(entry.path);
        return paths;
    }

    /** Waits until the remote show's SHOW tree is the Core's own copy (its full copy may come
        after the Core has said it has a show loaded). */
    bool waitForCoresShowTree(coresim::CoreSimulator& core)
    {
        return pumpUntil(
            [&]
            {
                const auto coreShow = core.getTreeSync()->getTree(syncTreeIds::show);
                return manager().hasShow() && coreShow.isValid() &&
                       manager().getShow().getShowReader().getName() ==
                           coreShow.getProperty("name").toString();
            });
    }

    static juce::String quoted(const juce::String& text) { return juce::JSON::toString(juce::var(text)); }

    BridgeRig rig;
    std::vector<juce::File> revealed;
    ShowManagementInterface bridge{rig.manager(), rig.rig.dialogs,
                                   [this](const juce::File& file) { revealed.push_back(file); }};
    BridgeHarness calls{bridge};
};

} // namespace selvane::test

#pragma once

// A show manager for bridge tests (scripted dialogs, settings and home folder of the test's
// own), with the ways a bridge test opens shows: a new offline show, a remote show on the Core
// simulator, and a remote show whose Core never answered.

#include "corelink/remote/RemoteShow.h"
#include "coresim/CoreSimulator.h"
#include "coresim/TreeSyncHandler.h"
#include "show/support/ManagerTestSupport.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

namespace selvane::test
{

class BridgeRig
{
public:
    ShowManager& manager() { return *rig.manager; }
    Show& show() { return manager().getShow(); }
    RemoteShow* remote() { return dynamic_cast<RemoteShow*>(manager().getCurrentShow()); }

    /** A new offline show with the channel counts. */
    Show& openOffline(int inputs = 128, int outputs = 128)
    {
        manager().openNewShow();
        auto reader = show().getShowReader();
        reader.setNumInputChannels(inputs, nullptr);
        reader.setNumOutputChannels(outputs, nullptr);
        return show();
    }

    /** Closes the current show without the save question (its changes are dropped). */
    void closeShow()
    {
        if (manager().hasShow())
            show().clearDirtyFlag();
        manager().closeShow();
    }

    /** A remote show on a simulated Core that holds and synchronises its trees; true once the
        Core's trees have arrived. */
    bool openRemote()
    {
        coresim::CoreSimulator::Settings settings;
        settings.synchroniseTrees = true;
        core = std::make_unique<coresim::CoreSimulator>(settings);
        if (!core->start())
            return false;
        manager().openRemoteConnection("127.0.0.1", core->getPort());
        return remote() != nullptr &&
               pumpUntil([&] { return remote()->getCoreShowManagerInfo().getIsShowLoaded(); });
    }

    /** A remote show whose link never opened: nothing listens on the port. */
    RemoteShow& openRemoteWithoutCore()
    {
        int port = 0;
        {
            juce::StreamingSocket probe;
            probe.createListener(0, "127.0.0.1");
            port = probe.getBoundPort();
        }
        manager().openRemoteConnection("127.0.0.1", port);
        return *remote();
    }

    /** The simulated Core's tree under a synchronisation id. */
    juce::ValueTree coreTree(std::uint8_t treeId) { return core->getTreeSync()->getTree(treeId); }

    ManagerRig rig;
    std::unique_ptr<coresim::CoreSimulator> core;
};

} // namespace selvane::test

/*
 * Starts the simulator as a separate process, reads its port from its output and connects two
 * clients in turn. The first waits for the simulator's trees and adds a source; the second must
 * then receive that source although it never spoke to the first. When both connections have
 * closed, the process has to end by itself with exit code 0.
 */
#include "SyncTestSupport.h"

#include "support/Pump.h"
#include "support/TempFolder.h"

#include "corelink/sync/SyncTreeIds.h"
#include "model/core/CoreTrees.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/immersive/ImmersiveTypes.h"

#include <gtest/gtest.h>

using namespace selvane;
using namespace selvane::v2::CoreConnection;
using selvane::test::pumpUntil;
namespace treeIds = selvane::syncTreeIds;

namespace
{

/** A program end holding the Core's MAIN_CONFIG and IMMERSIVE trees. */
struct ProgramEnd
{
    // The listener is the last member and so the first to be destroyed. The destructor therefore
    // takes it off the connection while both still exist.
    ProgramEnd() { connection.addListener(&listener); }
    ~ProgramEnd() { connection.removeListener(&listener); }

    ClientToCoreConnection connection;
    MultiValueTreeSynchronisationClient client{connection};
    juce::ValueTree mainConfig = vt::createDefaultMainConfigTree();
    juce::ValueTree immersive = vt::createDefaultImmersiveTree();
    test::RecordingListener listener;
};

} // namespace

// The standalone simulator holds the trees too: it sends them after the handshake and keeps
// what a client changes, so the next client gets it.
TEST(SyncSimulatorProgram, SendsItsTreesAndKeepsWhatAClientChanges)
{
    test::TempFolder folder;
    const auto logFile = folder.getChildFile("coresim.log");
    juce::ChildProcess program;
    // Port 0 lets the system choose a free port, so the test must learn the number from the
    // output. Only standard output is captured.
    ASSERT_TRUE(program.start(juce::StringArray{SELVANE_CORE_SIM_PROGRAM, "--port", "0", "--once", "--log",
                                                logFile.getFullPathName()},
                              juce::ChildProcess::wantStdOut));
    juce::String line;
    char byte = 0;
    // Reads byte by byte so that it stops right at the line end; asking for more could block while
    // the program waits for clients. It also stops when no byte comes, as when the program has
    // ended.
    while (!line.endsWithChar('\n') && program.readProcessOutput(&byte, 1) == 1)
        line += juce::String::charToString(static_cast<juce::juce_wchar>(static_cast<unsigned char>(byte)));
    // Takes what follows the last colon, without the line end. Text that doesn't start with a
    // number gives 0, which the next check refuses.
    const auto port = line.fromLastOccurrenceOf(":", false, false).trim().getIntValue();
    ASSERT_GT(port, 0) << line;

    {
        // The scope closes both connections before the wait for the process below.
        ProgramEnd first;
        // The trees are registered before connecting, so that they are known when the first
        // messages arrive.
        first.client.addTree(treeIds::mainConfig, first.mainConfig);
        first.client.addTree(treeIds::immersive, first.immersive);
        ASSERT_TRUE(first.connection.connect("127.0.0.1", port, 5000));
        ASSERT_TRUE(
            pumpUntil([&] { return vt::MainConfigReader(first.mainConfig).getInstanceName().isNotEmpty(); }));
        EXPECT_EQ(vt::MainConfigReader(first.mainConfig).getInstanceName(), "Core simulator");

        const auto added = vt::ImmersiveReader(first.immersive).getSources().addSource();
        added.getValueTree().setProperty(ids::SOURCE::name, "From the first client", nullptr);

        ProgramEnd second;
        second.client.addTree(treeIds::immersive, second.immersive);
        ASSERT_TRUE(second.connection.connect("127.0.0.1", port, 5000));
        ASSERT_TRUE(pumpUntil([&] { return test::sourcesOf(second.immersive).getNumChildren() == 1; }));
        EXPECT_TRUE(test::sameContent(first.immersive, second.immersive));
    }

    ASSERT_TRUE(program.waitForProcessToFinish(10000));
    EXPECT_EQ(program.getExitCode(), 0u);
}

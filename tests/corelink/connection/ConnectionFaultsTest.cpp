/*
 * Connects the client to a simulated Core on the local machine, makes that Core misbehave, and
 * checks how the link ends. The faults are sent after a completed handshake; the tests then pump
 * until the listener has recorded the loss and compare states and log lines. A broken or oversize
 * frame must give one loss report, not a crash or a second call. The last test runs in a child
 * process, since a SIGPIPE at its default setting would end the whole test program.
 */
#include "ConnectionTestSupport.h"

#include "support/ChildProcess.h"
#include "support/Pump.h"

#include "common/log/Log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

using namespace selvane::v2::CoreConnection;
using selvane::test::bytes;
using selvane::test::LogSince;
using selvane::test::pumpUntil;
using selvane::test::SimulatorLink;

TEST(CoreConnectionFaults, BrokenFramesCloseTheLinkWithAnErrorAndOneLoss)
{
    // The fault returns whether the simulator could carry it out, and line is text that must turn
    // up exactly once in the log.
    struct Case
    {
        const char* name;
        std::function<bool(selvane::coresim::SimulatedClient&)> fault;
        std::string line;
    };
    // The default limit is 268435456 bytes, which is 256 * 1024 * 1024, so 268435457 is the
    // smallest size refused. 0x7FFFFFFF is the largest length that is still positive as a signed
    // 32-bit number.
    const Case cases[] = {
        {"a header claiming 0x7FFFFFFF bytes", [](auto& c) { return c.sendOversizeHeader(0x7FFFFFFF); },
         "claims a body of 2147483647 bytes, more than the limit of 268435456; closing the connection"},
        {"a header just above the limit", [](auto& c) { return c.sendOversizeHeader(268435457); },
         "claims a body of 268435457 bytes, more than the limit of 268435456"},
        {"a wrong magic", [](auto& c) { return c.sendBadMagic(); },
         "instead of the magic 0xC3847573; closing the connection"},
        {"a truncated body, then the Core closes",
         [](auto& c) { return c.sendTruncatedFrameThenClose(100, 50); },
         "closed part-way through a frame (50 of 100 body bytes); the frame is dropped"},
        {"a truncated header, then the Core closes",
         [](auto& c)
         {
             // Five of the eight header bytes go out before the close, so the header can never be
             // completed.
             c.sendRawBytes(juce::MemoryBlock(encodeFrameHeader(10).getData(), 5));
             c.close();
             return true;
         },
         "closed part-way through a frame header (5 of 8 bytes)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogSince log;
        // Every case needs a new link, because the fault leaves the old one closed.
        SimulatorLink link;
        ASSERT_TRUE(link.connectAndHandshake());

        ASSERT_TRUE(c.fault(link.client()));
        // Whatever follows the fault is never read.
        link.client().sendMessage(4, bytes("after the fault"));

        ASSERT_TRUE(pumpUntil([&] { return link.listener.losses() == 1; }));
        // The program has closed its end as well.
        ASSERT_TRUE(pumpUntil([&] { return !link.client().isOpen(); }));
        // The first wait ends as soon as one loss is recorded. Draining gives a wrongly repeated
        // call the chance to arrive before the count is checked again.
        ASSERT_TRUE(selvane::test::drainPostedMessages());

        EXPECT_EQ(link.listener.losses(), 1);
        EXPECT_EQ(link.listener.messageCount(), 0);
        // The state is disconnected and not failed, because the handshake had already completed.
        EXPECT_EQ(link.connection.getState(), ConnectionState::disconnected);
        EXPECT_EQ(log.count(c.line), 1) << log.text();
        EXPECT_FALSE(link.connection.sendMessage(2, bytes("into the closed link")));
    }
}

TEST(CoreConnectionFaults, TheBodyLimitIsInclusive)
{
    LogSince log;
    SimulatorLink link;
    link.connection.setMaxBodySize(1024);
    ASSERT_TRUE(link.connectAndHandshake());

    // The four-byte group number counts as part of the body: 1020 + 4 = 1024 is just allowed,
    // while the 1021 below makes 1025 and closes the link.
    ASSERT_TRUE(link.client().sendMessage(4, juce::MemoryBlock(1020, true))); // body of 1024 bytes
    ASSERT_TRUE(pumpUntil([&] { return link.listener.messageCount() == 1; }));
    ASSERT_TRUE(link.client().sendMessage(4, juce::MemoryBlock(1021, true)));
    ASSERT_TRUE(pumpUntil([&] { return link.listener.losses() == 1; }));
    EXPECT_EQ(link.listener.messageCount(), 1);
    EXPECT_TRUE(log.contains("claims a body of 1025 bytes, more than the limit of 1024"));
}

TEST(CoreConnectionFaults, WritingToACoreThatHasGoneDoesNotEndTheProgram)
{
    // The exit codes 10 to 14 name the step that failed, and 0 means that the child ran to its
    // end. A SIGPIPE would show up as a signal, so result.exited would be false.
    const auto result = selvane::test::runInChildProcess(
        []
        {
            // As a program that forgot to ignore SIGPIPE would be.
            std::signal(SIGPIPE, SIG_DFL);

            selvane::coresim::CoreSimulator simulator;
            if (!simulator.start())
                std::_Exit(10);

            // The socket on its own: keep writing until the Core's reset arrives.
            {
                juce::String error;
                auto socket = TcpSocket::connectTo("127.0.0.1", simulator.getPort(), 5000, error);
                // getClient(0) below needs the simulator to have taken the connection first.
                if (!pumpUntil([&] { return simulator.getNumClients() == 1; }))
                    std::_Exit(11);
                simulator.getClient(0).close();
                const juce::MemoryBlock chunk(4096, true);
                juce::String failure;
                // The first writes after the close may still succeed, as they merely fill the
                // socket's buffer; hence the loop until an error text comes back.
                pumpUntil(
                    [&]
                    { return (failure = socket.writeAll(chunk.getData(), chunk.getSize())).isNotEmpty(); });
                if (failure.isEmpty())
                    std::_Exit(12);
                // The parent looks for this line as proof that the program lived on after the
                // failed write.
                LOG_INFO("raw write failed: {}", failure);
            }

            // The connection: sends after the Core has gone fail and are reported.
            ClientToCoreConnection connection;
            if (!connection.connect("127.0.0.1", simulator.getPort(), 5000) ||
                !pumpUntil([&] { return connection.getState() == ConnectionState::connected; }))
                std::_Exit(13);
            simulator.getLatestClient()->close();
            const juce::MemoryBlock chunk(4096, true);
            // Here too early sends may succeed, so the wait is for the first one that returns
            // false.
            if (!pumpUntil([&] { return !connection.sendMessage(1, chunk); }))
                std::_Exit(14);
        });

    ASSERT_TRUE(result.exited) << result.output << result.log;
    EXPECT_EQ(result.exitCode, 0) << result.log;
    EXPECT_NE(result.findLine("raw write failed:"), -1) << result.log;
}

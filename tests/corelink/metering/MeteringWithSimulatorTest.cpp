// Meter packets, OSC status and OSC data from the Core simulator over a real connection.

#include "../connection/ConnectionTestSupport.h"

#include "support/Pump.h"

#include "corelink/metering/MeterPackets.h"
#include "corelink/metering/MeteringClient.h"
#include "coresim/SimulatedMetering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace selvane;
using coresim::MeterPacketForm;
using test::pumpUntil;
using test::SimulatorLink;
using test::text;

namespace
{

// Runs a MeteringClient on a real connection to the Core simulator and compares its banks with
// what the simulator was told to send. The fixture registers the client on the connection before
// the handshake, and a counting listener on the client. Packets arrive asynchronously, so the
// tests state the awaited result as a condition and pump messages until it holds. Raw values must
// come back exactly, compressed ones as the encoder's own functions round them. The last test
// follows OSC messages, which reach the link's listener and not the metering client.
struct CountingListener : MeteringClient::Listener
{
    void meterDataChanged(MeterData&) override { ++calls; }
    int calls = 0;
};

class MeteringWithSimulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both registrations come before the assertion, so TearDown, which GoogleTest runs even
        // after a failed SetUp, has a matching pair to remove.
        link.connection.addListener(&client);
        client.addListener(&listener);
        ASSERT_TRUE(link.connectAndHandshake());
    }
    void TearDown() override
    {
        // The members are destroyed in reverse order, listener and client before the link, so each
        // is unregistered while both ends still exist.
        client.removeListener(&listener);
        link.connection.removeListener(&client);
    }

    std::vector<float> bank(MeteringClient& c, int index)
    {
        const MeterBank::ReadAccess access(c.getMeterData().getMeterData(static_cast<MeterDataType>(index)));
        return access.values();
    }

    /** Bank b holds a pattern of its own, with silent entries in the level banks. */
    static std::vector<float> pattern(int b, float scale)
    {
        std::vector<float> values(512);
        // Entry 1 of bank 0 at scale 1 is 0.01 + 0.003 * 7 = 0.031. Adding b shifts the sequence
        // from bank to bank, so data landing in the wrong bank is noticed. Even at scale 3 the
        // largest value is about 2.72, below the top of the byte scale at about 15.85.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = (b < 2 && i % 5 == 0)
                            ? 0.0f
                            : scale * (0.01f + 0.003f * static_cast<float>((i * 7 + b) % 300));
        return values;
    }

    /** What a compressed packet of these values decodes to. */
    static std::vector<float> throughCompression(int b, const std::vector<float>& values)
    {
        std::vector<float> decoded;
        for (const auto v : values)
        {
            // In the level banks values up to 1e-6 are left out of the packet and decode to the
            // default; in the other banks even a zero is sent.
            const bool present = b >= 2 || std::abs(v) > 1e-6f;
            // The trip through one byte loses precision: 0.5 becomes byte 191, which decodes to
            // about 0.494. Using the same two functions allows an exact comparison.
            decoded.push_back(present ? MeterPackets::byteToGain(MeterPackets::gainToByte(v))
                                      : MeterData::getDefaultValue(static_cast<MeterDataType>(b)));
        }
        return decoded;
    }

    SimulatorLink link;
    // No clock is given here, so the tests have to wait for the client's own ticks.
    MeteringClient client;
    CountingListener listener;
};

} // namespace

TEST_F(MeteringWithSimulator, RawAndCompressedPacketsFillTheSixBanksWithWhatTheEncodingImplies)
{
    auto& metering = link.simulator.getMetering();
    for (int b = 0; b < MeterData::numBanks; ++b)
        metering.setValues(static_cast<MeterDataType>(b), pattern(b, 1.0f));
    EXPECT_EQ(metering.sendRound(MeterPacketForm::raw), 6);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (int b = 0; b < MeterData::numBanks; ++b)
                if (bank(client, b) != pattern(b, 1.0f))
                    return false;
            return true;
        }));

    // Three times the earlier values, so the banks filled by the raw round cannot satisfy the
    // second wait.
    for (int b = 0; b < MeterData::numBanks; ++b)
        metering.setValues(static_cast<MeterDataType>(b), pattern(b, 3.0f));
    EXPECT_EQ(metering.sendRound(MeterPacketForm::compressed), 6);
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (int b = 0; b < MeterData::numBanks; ++b)
                if (bank(client, b) != throughCompression(b, pattern(b, 3.0f)))
                    return false;
            return true;
        }));

    const auto callsBefore = listener.calls;
    ASSERT_TRUE(pumpUntil([&] { return listener.calls > callsBefore; })); // the next tick tells the listener
}

TEST_F(MeteringWithSimulator, TheBanksReturnToTheirDefaultsWhenTheStreamStops)
{
    auto& metering = link.simulator.getMetering();
    metering.setAnimated(true);
    metering.startStreaming(MeterPacketForm::alternating, 20);
    // Bank 0 must have left its default of zeros first; otherwise the wait for the reset could
    // succeed without one.
    ASSERT_TRUE(pumpUntil(
        [&] { return metering.getRoundsSent() >= 4 && bank(client, 0) != std::vector<float>(512, 0.0f); }));

    metering.stopStreaming();
    // The reset comes only after more than 2000 ms without packets, so the wait is given ten
    // seconds.
    ASSERT_TRUE(pumpUntil(
        [&]
        {
            for (int b = 0; b < MeterData::numBanks; ++b)
                if (bank(client, b) !=
                    std::vector<float>(512, MeterData::getDefaultValue(static_cast<MeterDataType>(b))))
                    return false;
            return true;
        },
        std::chrono::seconds(10)));
}

TEST_F(MeteringWithSimulator, OscStatusAndOscDataReachTheirReceivers)
{
    // The name holds a two-byte UTF-8 character, which shows that the text survives the trip
    // beyond plain ASCII.
    const juce::String status(juce::CharPointer_UTF8("[{\"port\":9000,\"name\":\"Caf\xC3\xA9\"}]"));
    EXPECT_EQ(link.simulator.setOscStatus(status), 1);
    EXPECT_EQ(link.simulator.sendOscData("/selvane/source/1/x 0.5"), 1);
    // Status messages arrive on group 6 and OSC data on group 4.
    ASSERT_TRUE(pumpUntil(
        [&] { return link.listener.messages(6).size() == 1 && link.listener.messages(4).size() == 1; }));
    // The length is passed explicitly, so the decoding does not depend on a terminating zero in
    // the payload.
    EXPECT_EQ(juce::String::fromUTF8(static_cast<const char*>(link.listener.messages(6)[0].payload.getData()),
                                     static_cast<int>(link.listener.messages(6)[0].payload.getSize())),
              status);
    EXPECT_EQ(text(link.listener.messages(4)[0].payload), "/selvane/source/1/x 0.5");

    // A client that completes its handshake later is given the status at once.
    SimulatorLink second;
    // Set before the handshake, so the message awaited below comes from completing it and not from
    // a later change.
    second.simulator.setOscStatus("[]");
    ASSERT_TRUE(second.connectAndHandshake());
    ASSERT_TRUE(pumpUntil([&] { return second.listener.messages(6).size() == 1; }));
    EXPECT_EQ(text(second.listener.messages(6)[0].payload), "[]");
}

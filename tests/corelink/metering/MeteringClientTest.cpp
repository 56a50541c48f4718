// The metering client, fed payloads directly and ticked by hand on a clock of the test's own.

#include "../connection/ConnectionTestSupport.h"

#include "corelink/metering/MeterPackets.h"
#include "corelink/metering/MeteringClient.h"

#include "common/log/LoggerSingleton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace selvane;
using selvane::test::LogSince;
using v2::CoreConnection::ClientToCoreConnection;

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Builds meter packets byte by byte, hands them straight to a MeteringClient and reads back its
// six banks, without a live connection. The two builders make the raw and the compressed form; the
// fixture delivers them, by default on group 5, and owns the clock that the client reads. A
// delivery changes a bank at once, while the listeners hear of it on the next timerCallback. Tests
// that count notifications therefore tick first to use up the initial one, then deliver, move the
// clock and tick again.
Bytes rawPacket(std::uint8_t header, const std::vector<float>& values)
{
    Bytes bytes{header};
    for (const auto v : values)
    {
        std::uint8_t le[4];
        std::memcpy(le, &v, 4); // the test machine is little-endian, as is the wire
        bytes.insert(bytes.end(), le, le + 4);
    }
    return bytes;
}

/** A compressed packet; the checksum is right unless given. */
Bytes compressedPacket(std::uint8_t bank, std::uint8_t log2Entries, const Bytes& mask, const Bytes& entries,
                       std::optional<std::uint16_t> checksum = std::nullopt)
{
    Bytes bytes{8, bank, 1, log2Entries};
    // The sum covers the four header bytes before it: bank 3 with 2^9 entries gives 8 + 3 + 1 + 9
    // = 21.
    const auto sum = checksum.value_or(static_cast<std::uint16_t>(8 + bank + 1 + log2Entries));
    // Low byte first. The high byte matters for bank 255 with 2^3 entries, whose sum 267 goes out
    // as 0x0B 0x01.
    bytes.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(sum >> 8));
    bytes.insert(bytes.end(), mask.begin(), mask.end());
    bytes.insert(bytes.end(), entries.begin(), entries.end());
    return bytes;
}

struct CountingListener : MeteringClient::Listener
{
    void meterDataChanged(MeterData&) override { ++calls; }
    int calls = 0;
};

class MeteringClientTest : public ::testing::Test
{
protected:
    // The members below are constructed before this body runs, so both the client and the listener
    // exist here.
    MeteringClientTest() { client.addListener(&listener); }
    // The listener is declared after the client and so destroyed before it; removing it here
    // leaves the client no dangling pointer.
    ~MeteringClientTest() override { client.removeListener(&listener); }

    void deliver(const Bytes& payload, std::uint32_t group = 5)
    {
        client.messageReceived(connection, group, {payload.data(), payload.size()});
    }

    std::vector<float> bank(int index)
    {
        // The values are copied into the returned vector while the read access is still held, so
        // the caller's copy is unaffected by later packets.
        const MeterBank::ReadAccess access(
            client.getMeterData().getMeterData(static_cast<MeterDataType>(index)));
        return access.values();
    }

    std::vector<std::vector<float>> allBanks()
    {
        std::vector<std::vector<float>> banks;
        for (int i = 0; i < MeterData::numBanks; ++i)
            banks.push_back(bank(i));
        return banks;
    }

    /** Every bank holds 0.5 in every entry, and the first tick has been taken. */
    void fillAllBanks()
    {
        // The header of a raw packet is the bank index plus 2, so banks 0 to 5 use headers 2 to 7.
        for (std::uint8_t i = 0; i < MeterData::numBanks; ++i)
            deliver(rawPacket(static_cast<std::uint8_t>(2 + i), std::vector<float>(512, 0.5f)));
        // This tick uses up the pending notification, so the count that is cleared next starts
        // from a quiet client.
        client.timerCallback();
        listener.calls = 0;
    }

    /** Whether a payload holds off the silence reset: delivered long after the last traffic,
        then one tick. Needs non-default banks to tell. */
    bool countsAsTraffic(const Bytes& payload)
    {
        // Ten seconds is well past the 2000 ms limit, so the next tick resets the banks unless
        // this payload restarts the wait.
        now += 10000;
        deliver(payload);
        const auto before = bank(1);
        client.timerCallback();
        // Bank 1 is the probe because its default is 0.0. If it already held zeros a reset would
        // change nothing, and the payload would wrongly seem to be traffic.
        const bool wasReset = bank(1) != before && bank(1) == std::vector<float>(512, 0.0f);
        return !wasReset;
    }

    // Declared before the client so that it is already set if the client reads its clock while
    // being constructed.
    std::int64_t now = 1'000'000;
    // The lambda reads the member through this on each call, so adding to now takes effect without
    // telling the client.
    MeteringClient client{[this] { return now; }};
    ClientToCoreConnection connection;
    CountingListener listener;
};

} // namespace

TEST_F(MeteringClientTest, OtherGroupsAndEmptyPayloadsAreNotMeterTraffic)
{
    client.timerCallback(); // the first tick tells the listeners once, before any packet
    EXPECT_EQ(listener.calls, 1);

    now += 1500;
    // Had this packet or the empty one counted as traffic, the wait would restart here and only
    // 501 ms would have passed at the last tick, too few for the reset expected there.
    deliver(rawPacket(2, std::vector<float>(512, 0.5f)), 1);
    deliver({}, 5);
    client.timerCallback();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(bank(0), std::vector<float>(512, 0.0f));

    now += 501; // 2001 ms after construction: the silence reset
    client.timerCallback();
    EXPECT_EQ(listener.calls, 2);
}

TEST_F(MeteringClientTest, RawPacketsFillTheirBankAndShortOnesEndInZeros)
{
    std::vector<float> values(512);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 0.001f * static_cast<float>(i) - 0.1f;
    // Takes the notification of the first tick, which comes even without a packet.
    client.timerCallback();
    listener.calls = 0;

    deliver(rawPacket(2, values));
    // The bank is already filled before the tick; the tick only brings the notification.
    EXPECT_EQ(bank(0), values);
    client.timerCallback();
    EXPECT_EQ(listener.calls, 1);

    // 41 bytes for bank 1: entries 0 to 9, then zeros.
    deliver(rawPacket(3, std::vector<float>(512, 0.75f)));
    // The 0.75 values are still in the bank, so entries 10 to 511 show whether a short packet
    // clears what it does not carry.
    deliver(rawPacket(3, std::vector<float>(values.begin(), values.begin() + 10)));
    auto expected = std::vector<float>(values.begin(), values.begin() + 10);
    expected.resize(512, 0.0f);
    EXPECT_EQ(bank(1), expected);

    // A partial float at the end reads as 0.0; bytes after entry 511 are ignored.
    auto ragged = rawPacket(4, {0.25f, 0.5f});
    // Nine bytes become eight: the header, one whole float and three bytes of the second.
    ragged.pop_back();
    deliver(ragged);
    EXPECT_EQ(bank(2)[0], 0.25f);
    // Bank 2 defaults to 1.0, so the 0.0 shows that a raw packet's lacking entries become zero,
    // not the bank's default.
    EXPECT_EQ(bank(2)[1], 0.0f);
    auto longer = std::vector<float>(513, 2.0f);
    deliver(rawPacket(7, longer));
    EXPECT_EQ(bank(5), std::vector<float>(512, 2.0f));
}

TEST_F(MeteringClientTest, HeadersThatAreNoBankChangeNothingButCountAsTraffic)
{
    // countsAsTraffic needs bank 1 to differ from its default, which a fresh client does not
    // offer.
    fillAllBanks();
    LogSince log;
    // The lines counted below are looked for at trace level. The logger is a singleton, so the
    // level is put back afterwards for the tests that follow.
    log::LoggerSingleton::instance().setLogLevel(log::traceLevel);
    const auto before = allBanks();
    for (const std::uint8_t header : {0, 1, 9, 200})
    {
        EXPECT_TRUE(countsAsTraffic({header, 1, 2, 3, 4})) << int(header);
        EXPECT_EQ(allBanks(), before);
    }
    log::LoggerSingleton::instance().setLogLevel(log::infoLevel);
    EXPECT_EQ(log.count("MeteringClient: Received packet with unknown header: 9"), 1);
    EXPECT_EQ(log.count("MeteringClient: Received packet with unknown header: 200"), 1);
    EXPECT_EQ(log.count("MeteringClient:"), 2); // nothing for 0 and 1
}

TEST_F(MeteringClientTest, ACompressedPacketSetsItsPresentEntriesAndTheBanksDefaultElsewhere)
{
    // With 0.5 everywhere beforehand, an entry that reads 1.0 or 0.0 later was written by the
    // packet and not left over.
    fillAllBanks();
    // Bank 3, 512 entries: entry 511 (first mask byte, top bit) and entry 0 (last byte, lowest bit).
    Bytes mask(64, 0);
    // Entry e sits in mask byte 63 - e / 8 at bit e % 8: for 511 that is byte 0, bit 7, and for 0
    // it is byte 63, bit 0.
    mask[0] = 0x80;
    mask[63] = 0x01;
    // Entry bytes follow in ascending entry order, opposite to the mask bytes: 204 belongs to
    // entry 0 and 255 to entry 511.
    const auto packet = compressedPacket(3, 9, mask, {204, 255});
    EXPECT_EQ(packet[4], 21);
    EXPECT_EQ(packet[5], 0);
    deliver(packet);
    const auto values = bank(3);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_NEAR(values[511], 15.849f, 0.001f);
    for (std::size_t i = 1; i < 511; ++i)
        ASSERT_EQ(values[i], 1.0f) << i;

    // Bank 0, 8 entries: mask 0x05 gives entries 0 and 2; the rest of the bank is silence.
    deliver(compressedPacket(0, 3, {0x05}, {204, 1}));
    // Entries 8 to 511 lie outside the packet's eight and also take the default, so the 0.5 values
    // vanish from the whole bank.
    auto expected = std::vector<float>(512, 0.0f);
    expected[0] = 1.0f;
    expected[2] = MeterPackets::byteToGain(1);
    EXPECT_EQ(bank(0), expected);
    EXPECT_NEAR(expected[2], 1.673e-5f, 0.001e-5f);

    // Bytes after the last entry are ignored.
    deliver(compressedPacket(1, 0, {0x01}, {204, 99, 99}));
    EXPECT_EQ(bank(1)[0], 1.0f);
    EXPECT_EQ(bank(1)[1], 0.0f);
}

TEST_F(MeteringClientTest, MalformedCompressedPacketsAreDroppedWithALogLineAndChangeNoBank)
{
    struct Case
    {
        const char* what;
        Bytes packet;
        const char* logLine;
        // False for a payload too short to hold the six header bytes; such a packet does not hold
        // off the silence reset.
        bool traffic;
    };
    // The expected lengths are 6 header bytes, 2^n / 8 mask bytes and one byte per set mask bit.
    // With n = 9 the mask ends at 6 + 64 = 70, and a full mask needs 70 + 512 = 582 bytes; with n
    // = 3 a full mask needs 6 + 1 + 8 = 15. The packet with 2^10 entries is complete in length, so
    // it is its entry count that gets it dropped.
    const Case cases[] = {
        {"header cut short", {8, 3, 1, 9, 21}, "of 5 bytes, too short for its header", false},
        {"wrong checksum", compressedPacket(3, 9, Bytes(64, 0xFF), Bytes(512, 204), 20),
         "with the checksum 20 (its header sums to 21)", true},
        {"bank 6", compressedPacket(6, 3, {0x01}, {204}), "for bank 6, which does not exist", true},
        {"bank 255", compressedPacket(255, 3, {0x01}, {204}), "for bank 255, which does not exist", true},
        {"2^10 entries", compressedPacket(0, 10, Bytes(128, 0xFF), Bytes(1024, 204)),
         "announcing 2^10 entries", true},
        {"2^255 entries", compressedPacket(0, 255, Bytes(64, 0xFF), {}), "announcing 2^255 entries", true},
        {"mask cut short", compressedPacket(2, 9, Bytes(30, 0xFF), {}), "of 36 bytes: its mask needs 70",
         true},
        {"entries cut short", compressedPacket(4, 3, {0xFF}, Bytes(7, 204)),
         "of 14 bytes: its mask and entries need 15", true},
        {"entries missing", compressedPacket(4, 9, Bytes(64, 0xFF), {}),
         "of 70 bytes: its mask and entries need 582", true},
    };
    fillAllBanks();
    const auto before = allBanks();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new log window for each case keeps the count of one line tied to this packet.
        LogSince log;
        EXPECT_EQ(countsAsTraffic(c.packet), c.traffic);
        // Without traffic the tick inside countsAsTraffic has just reset the banks, so comparing
        // them with the earlier values makes sense only for the other cases.
        if (c.traffic)
        {
            EXPECT_EQ(allBanks(), before);
        }
        EXPECT_EQ(log.count("MeteringClient: dropped a compressed meter packet"), 1) << log.text();
        EXPECT_TRUE(log.contains(c.logLine)) << log.text();
        if (!c.traffic)
            fillAllBanks(); // the silence reset took the banks back to their defaults
    }
}

TEST_F(MeteringClientTest, ValuesThatAreNotFiniteNumbersReadAsTheBanksDefault)
{
    LogSince log;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Bank 0 defaults to 0.0 and bank 2 to 1.0, so the two packets together tell the bank's
    // default from a plain zero.
    deliver(rawPacket(2, {nan, inf, -inf, 0.25f}));
    deliver(rawPacket(4, {0.5f, nan}));
    const auto levels = bank(0);
    EXPECT_EQ(std::vector<float>(levels.begin(), levels.begin() + 4),
              (std::vector<float>{0.0f, 0.0f, 0.0f, 0.25f}));
    EXPECT_EQ(bank(2)[0], 0.5f);
    EXPECT_EQ(bank(2)[1], 1.0f);
    // Two packets with four such values between them lead to a single log line.
    EXPECT_EQ(log.count("were not finite numbers; they read as the bank's default"), 1);
}

TEST_F(MeteringClientTest, SilenceResetsEveryBankOnceAndTrafficRearmsTheReset)
{
    fillAllBanks();
    // The limit is exclusive: exactly 2000 ms of silence leaves the banks alone, and the next
    // millisecond resets them.
    now += 2000; // not yet more than 2000 ms
    client.timerCallback();
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(bank(4), std::vector<float>(512, 0.5f));

    now += 1;
    client.timerCallback();
    EXPECT_EQ(listener.calls, 1);
    // Indexed by bank: the two level banks rest at silence, the four gain-reduction banks at unity
    // gain.
    const float defaults[] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < MeterData::numBanks; ++i)
        EXPECT_EQ(bank(i), std::vector<float>(512, defaults[i])) << i;

    // A reset is reported once; another minute of silence and two more ticks bring no further
    // call.
    now += 60000;
    client.timerCallback();
    client.timerCallback();
    EXPECT_EQ(listener.calls, 1);

    // One packet starts the wait anew, so 2001 ms later a second reset follows.
    deliver(compressedPacket(0, 3, {0x01}, {204}));
    client.timerCallback();
    EXPECT_EQ(listener.calls, 2);
    EXPECT_EQ(bank(0)[0], 1.0f);
    now += 2001;
    client.timerCallback();
    EXPECT_EQ(listener.calls, 3);
    EXPECT_EQ(bank(0)[0], 0.0f);
}

TEST_F(MeteringClientTest, RandomPacketsKeepEveryBankWholeAndFinite)
{
    // The fixed seed gives the same packets on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    for (int round = 0; round < 4000; ++round)
    {
        // Sizes run from 0 to 699, which takes in empty payloads and ones longer than the 582
        // bytes of a full compressed packet.
        Bytes packet(random() % 700);
        for (auto& b : packet)
            b = byte();
        if (!packet.empty() && round % 2 == 0)
        {
            // Mostly well-formed headers, so that decoding goes deep.
            packet[0] = 8;
            if (packet.size() > 5)
            {
                // Banks 0 to 6 and exponents 0 to 10 each reach one past the valid range, so the
                // rejecting branches are exercised too.
                packet[1] = static_cast<std::uint8_t>(random() % 7);
                packet[2] = 1;
                packet[3] = static_cast<std::uint8_t>(random() % 11);
                const auto sum = 8 + packet[1] + 1 + packet[3];
                // The largest sum is 8 + 6 + 1 + 10 = 25, which fits the low byte; the high byte
                // can stay 0.
                packet[4] = static_cast<std::uint8_t>(sum);
                packet[5] = 0;
            }
        }
        deliver(packet);
    }
    for (int i = 0; i < MeterData::numBanks; ++i)
    {
        const auto values = bank(i);
        // A decoder that resized a bank to the packet's length would show here, even if its values
        // were finite.
        ASSERT_EQ(values.size(), 512u);
        for (const auto v : values)
            ASSERT_TRUE(std::isfinite(v));
    }
}

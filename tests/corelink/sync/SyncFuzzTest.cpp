/*
 * Builds a corpus of valid messages by editing real trees, damages copies of them and feeds the
 * results to the receiving side. The first test strips the tree id and calls the change decoder
 * directly, on trees it rebuilds regularly. The second wraps the damaged messages in frames, cuts
 * the byte stream into pieces and lets a frame reader pass the bodies to the client, on trees that
 * live through the whole run. Both check that the trees stay valid and that their node count stays
 * bounded.
 */
#include "SyncTestSupport.h"

#include "common/log/LoggerSingleton.h"
#include "corelink/connection/FrameReader.h"
#include "corelink/sync/SyncTreeIds.h"
#include "corelink/sync/ValueTreeSynchronisation.h"
#include "model/immersive/ImmersiveReader.h"
#include "model/vt/Framework.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

// Randomised with fixed seeds: valid change messages, damaged in every way a byte stream can be
// (bits flipped, bytes set to extremes, cut short, stretched, spliced), and plain noise, are fed
// to the change decoder, to the synchronisation client, and through the frame reader. Nothing
// may crash or trip the sanitizers, and the trees stay valid.

namespace
{

using namespace selvane;
using namespace selvane::test;
namespace treeIds = selvane::syncTreeIds;

/** Only critical lines while the noise runs: every refusal is logged, and there are many. */
class QuietLog
{
public:
    // The level belongs to the shared logger, so it is saved here and put back by the destructor,
    // also when a failed assertion leaves the test early.
    QuietLog()
        : previous(log::LoggerSingleton::instance().getLogLevel())
    {
        log::LoggerSingleton::instance().setLogLevel(log::criticalLevel);
    }
    ~QuietLog() { log::LoggerSingleton::instance().setLogLevel(previous); }

private:
    log::Level previous;
};

/** Valid messages of every change type for a CHANNELS (id 1) and an IMMERSIVE (id 3) tree. */
std::vector<juce::MemoryBlock> validMessages()
{
    // Both synchronisers report to one observer, so the corpus holds their messages in the order
    // of the edits below.
    auto channels = makeChannelsTree(4);
    auto immersive = makeImmersiveTree(3);
    RecordingObserver observer;
    ValueTreeSynchroniser channelsSync(observer, treeIds::channels, channels);
    ValueTreeSynchroniser immersiveSync(observer, treeIds::immersive, immersive);

    auto inputs = inputsOf(channels);
    inputs.getChild(1).setProperty(ids::INPUT_CHANNEL::gain_dB, -3.5, nullptr);
    // A nested array and the binary block below bring value encodings into the corpus that the
    // plain numbers and texts of the trees don't have.
    inputs.getChild(2).setProperty("list", juce::Array<juce::var>{1, "two", juce::Array<juce::var>{3.0}},
                                   nullptr);
    inputs.getChild(3).setProperty("blob", juce::var(juce::MemoryBlock("\x01\x02\x03", 3)), nullptr);
    inputs.getChild(0)
        .getChildWithName(vt::types::EQ)
        .getChild(0)
        .getChild(1)
        .setProperty(ids::EQ_BAND::q, 2.0, nullptr);
    inputs.getChild(0).removeProperty(ids::INPUT_CHANNEL::mute, nullptr);
    // The copy has no parent, as an item to be added should. The temporary tree it is taken from
    // lives until the end of the statement.
    inputs.addChild(makeChannelsTree(1).getChild(0).getChild(0).createCopy(), 2, nullptr);
    inputs.moveChild(0, 3, nullptr);
    inputs.removeChild(1, nullptr);
    auto sources = sourcesOf(immersive);
    sources.getChild(1).setProperty(ids::SOURCE::x, 0.25, nullptr);
    sources.moveChild(2, 0, nullptr);
    sources.removeChild(0, nullptr);
    channelsSync.sendFullSync();
    immersiveSync.sendFullSync();
    // A request isn't the result of an edit, so it is encoded directly and appended.
    observer.messages.push_back(ValueTreeSynchronisation::Encoding::requestFullSync(treeIds::channels));
    return observer.messages;
}

// Returns a damaged copy and leaves the original and the corpus as they are. The result can be
// empty, or equal to the original when an edit happens to change nothing, so callers must cope
// with both.
juce::MemoryBlock damaged(const juce::MemoryBlock& original, const std::vector<juce::MemoryBlock>& corpus,
                          std::mt19937& random)
{
    // Gives an index from 0 to count - 1, and 0 for a count of 0, where the subtraction would
    // wrap. The standard fixes the output of mt19937 but not that of the distribution, so a seed
    // repeats a run only with the same standard library.
    const auto pick = [&random](std::size_t count)
    { return std::uniform_int_distribution<std::size_t>(0, count == 0 ? 0 : count - 1)(random); };
    std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(original.getData()),
                                    static_cast<const std::uint8_t*>(original.getData()) +
                                        original.getSize());

    // Three times in four there is one edit; otherwise there are one to four.
    const int edits = 1 + (pick(4) == 0 ? static_cast<int>(pick(4)) : 0);
    for (int e = 0; e < edits; ++e)
    {
        switch (pick(7))
        {
        case 0: // flip a bit (never the tree id, so that the damage reaches a decoder)
            // Index 0 is left out, so at least two bytes are needed: with 5 bytes, pick(4) gives 0
            // to 3 and the edit hits index 1 to 4.
            if (bytes.size() > 1)
                bytes[1 + pick(bytes.size() - 1)] ^= static_cast<std::uint8_t>(1u << pick(8));
            break;
        case 1: // an extreme byte, often where a length or count lies
        {
            static const std::uint8_t extremes[]{0x00, 0x01, 0x04, 0x7F, 0x80, 0x84, 0xFF};
            if (bytes.size() > 1)
                bytes[1 + pick(bytes.size() - 1)] = extremes[pick(std::size(extremes))];
            break;
        }
        case 2: // cut short
            // The new size can be anything from 0 to the full size, so the message may vanish or
            // stay whole.
            bytes.resize(pick(bytes.size() + 1));
            break;
        case 3: // a compressed 0x7FFFFFFF somewhere
        {
            // A compressed number is its byte count followed by its bytes in little-endian order,
            // here 4 and then FF FF FF 7F. Read as a length or count, it is far more than the
            // message holds.
            const std::uint8_t huge[]{4, 0xFF, 0xFF, 0xFF, 0x7F};
            const auto at = pick(bytes.size() + 1);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), std::begin(huge), std::end(huge));
            break;
        }
        case 4: // random bytes inserted
        {
            const auto at = pick(bytes.size() + 1);
            // Inserts 0 to 15 bytes. The test compares before it decrements, so the unsigned
            // counter ends the loop at 0. begin() is taken anew each time because an insertion can
            // move the storage.
            for (auto n = pick(16); n-- > 0;)
                bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             static_cast<std::uint8_t>(random()));
            break;
        }
        case 5: // spliced with the tail of another message
        {
            const auto& other = corpus[pick(corpus.size())];
            // Less than the size of the other message, so at least its last byte is appended. The
            // other message may be the original itself.
            const auto from = pick(other.getSize());
            bytes.resize(pick(bytes.size() + 1));
            bytes.insert(bytes.end(), static_cast<const std::uint8_t*>(other.getData()) + from,
                         static_cast<const std::uint8_t*>(other.getData()) + other.getSize());
            break;
        }
        default: // a stretch removed
            if (!bytes.empty())
            {
                const auto at = pick(bytes.size());
                // One to eight bytes, but not past the end: with 10 bytes, at 7 and a pick of 5,
                // min(3, 6) removes the last 3.
                const auto n = std::min(bytes.size() - at, pick(8) + 1);
                bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                            bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
            }
            break;
        }
    }
    return juce::MemoryBlock(bytes.data(), bytes.size());
}

// Counts the tree itself and everything below it, so a childless tree gives 1, and so does an
// invalid one.
std::size_t countNodes(const juce::ValueTree& tree)
{
    std::size_t n = 1;
    for (const auto& child : tree)
        n += countNodes(child);
    return n;
}

} // namespace

TEST(SyncFuzz, DamagedAndRandomChangesNeverHurtTheDecoder)
{
    const auto corpus = validMessages();
    std::mt19937 random(0x5EED1);
    QuietLog quiet;

    juce::ValueTree channels;
    juce::ValueTree immersive;
    for (int i = 0; i < 20000; ++i)
    {
        // Changes pile up for 250 rounds before the trees start afresh, so later messages also
        // meet trees that earlier damage has altered.
        if (i % 250 == 0)
        {
            channels = makeChannelsTree(4);
            immersive = makeImmersiveTree(3);
        }
        juce::MemoryBlock message;
        // Every tenth round is pure noise of 0 to 64 bytes; the others start from a valid message.
        if (i % 10 == 0)
        {
            message.setSize(std::uniform_int_distribution<std::size_t>(0, 64)(random));
            for (std::size_t b = 0; b < message.getSize(); ++b)
                message[b] = static_cast<char>(random());
        }
        else
            message = damaged(corpus[random() % corpus.size()], corpus, random);
        // An empty message has no tree id, and the size minus 1 below would wrap.
        if (message.getSize() == 0)
            continue;

        // Any first byte other than the IMMERSIVE id goes to the CHANNELS tree, so a message with
        // a damaged id is still decoded.
        auto& target = static_cast<std::uint8_t>(message[0]) == treeIds::immersive ? immersive : channels;
        // The decoder takes the change without the tree id in front of it.
        const auto change =
            juce::MemoryBlock(static_cast<const char*>(message.getData()) + 1, message.getSize() - 1);
        ValueTreeSynchronisation::applyEncodedChange(change, target, ValueTreeSynchronisation::sendingEnabled,
                                                     nullptr);
        // Checked after each message: a decoder that left the flag off, for instance on a refused
        // change, would stop later edits from being sent.
        ASSERT_TRUE(ValueTreeSynchronisation::sendingEnabled);
        ASSERT_TRUE(target.isValid());
        // A bound on growth: damaged counts must not be able to fill the tree with nodes.
        ASSERT_LT(countNodes(target), 10000u);
    }
}

// The same noise as the Core would send it: frames cut out of one byte stream in pieces of any
// size, handed to the synchronisation client of an (unconnected) connection.
TEST(SyncFuzz, NoiseThroughTheFrameReaderAndTheClient)
{
    const auto corpus = validMessages();
    std::mt19937 random(0xF4A3E);
    QuietLog quiet;

    // Declared before the client, which is built on it, so it is also destroyed after it.
    v2::CoreConnection::ClientToCoreConnection connection;
    MultiValueTreeSynchronisationClient client(connection);
    auto channels = makeChannelsTree(4);
    auto immersive = makeImmersiveTree(3);
    client.addTree(treeIds::channels, channels);
    client.addTree(treeIds::immersive, immersive);

    struct Handler : v2::CoreConnection::FrameReader::Handler
    {
        MultiValueTreeSynchronisationClient* client = nullptr;
        v2::CoreConnection::ClientToCoreConnection* connection = nullptr;
        int frames = 0;
        void frameReceived(juce::MemoryBlock&& body) override
        {
            ++frames;
            // The group number takes the first 4 bytes, and subspan(4) needs at least that many.
            // Shorter bodies still count as frames.
            if (body.getSize() < 4)
                return;
            const auto payload = v2::CoreConnection::payloadOf(body).subspan(4);
            std::uint32_t group = 0;
            // Copied rather than read through a cast pointer, since the body need not be aligned
            // for a 32-bit number.
            std::memcpy(&group, body.getData(), 4);
            client->messageReceived(*connection, group, payload);
        }
    } handler;
    handler.client = &client;
    handler.connection = &connection;

    for (int stream = 0; stream < 40; ++stream)
    {
        juce::MemoryOutputStream bytes;
        for (int f = 0; f < 100; ++f)
        {
            const auto payload = damaged(corpus[random() % corpus.size()], corpus, random);
            // One frame in eight draws a group from 0 to 7, which can be 1 again, so about 57 in
            // 64 carry group 1.
            const std::uint32_t group = random() % 8 == 0 ? static_cast<std::uint32_t>(random() % 8) : 1;
            auto frame = v2::CoreConnection::encodeFrame(group, payload.getData(), payload.getSize());
            if (random() % 50 == 0) // a damaged header now and then ends the stream
                frame[static_cast<int>(random() % 8)] = static_cast<char>(random());
            bytes.write(frame.getData(), frame.getSize());
        }

        // Each stream gets its own reader, because an error ends the stream it occurs in. The
        // client and the trees carry on.
        v2::CoreConnection::FrameReader reader(1u << 20);
        const auto* data = static_cast<const std::uint8_t*>(bytes.getData());
        std::size_t at = 0;
        while (at < bytes.getDataSize() && !reader.getError())
        {
            // Pieces of 1 to 300 bytes, cut at the end of the data, so frames and even their
            // headers arrive split over several calls.
            const auto piece = std::min<std::size_t>(bytes.getDataSize() - at, 1 + random() % 300);
            reader.feed(data + at, piece, handler);
            at += piece;
        }
        ASSERT_TRUE(channels.isValid() && immersive.isValid());
        ASSERT_LT(countNodes(channels) + countNodes(immersive), 20000u);
    }
    // At most 40 * 100 = 4000 frames are sent whole. The check makes sure that damaged headers
    // didn't cut the streams so short that the client saw next to nothing.
    EXPECT_GT(handler.frames, 1000);
}

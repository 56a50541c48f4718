// The meter banks: defaults, publishing, readers that hold a bank while the writer publishes,
// and a reader that always sees one whole publish.

#include "support/ChildProcess.h"

#include "corelink/metering/MeterData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

using selvane::MeterBank;
using selvane::MeterData;
using selvane::MeterDataType;

namespace
{

// Returns a copy, so the bank is released on return and the result stays unchanged by later
// publishes.
std::vector<float> read(MeterData& data, MeterDataType type)
{
    const MeterBank::ReadAccess access(data.getMeterData(type));
    return access.values();
}

// The write access ends with the function, so each call is one complete publish of a single value.
void publish(MeterData& data, MeterDataType type, float value)
{
    MeterBank::WriteAccess access(data.getMeterData(type));
    std::fill(access.values().begin(), access.values().end(), value);
}

} // namespace

TEST(MeterData, EveryBankStartsWith512EntriesOfItsDefault)
{
    MeterData data;
    // Indexed by the enum's value, so it needs one entry for each bank: 0 for the two level banks,
    // 1 for the four gain reductions.
    const float defaults[] = {0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int bank = 0; bank < MeterData::numBanks; ++bank)
    {
        const auto type = static_cast<MeterDataType>(bank);
        EXPECT_EQ(MeterData::getDefaultValue(type), defaults[bank]);
        EXPECT_EQ(read(data, type), std::vector<float>(512, defaults[bank])) << bank;
    }
}

TEST(MeterData, AReaderSeesTheNewestPublishAndKeepsItsViewWhileItHoldsTheBank)
{
    MeterData data;
    const auto type = MeterDataType::outputLevels;

    // Two publishes with no read between them: the reader must get 0.5, not the older 0.25. These
    // fractions are exact in binary, so comparing floats for equality is sound.
    publish(data, type, 0.25f);
    publish(data, type, 0.5f);
    EXPECT_EQ(read(data, type), std::vector<float>(512, 0.5f)); // the second of two publishes
    EXPECT_EQ(read(data, type), std::vector<float>(512, 0.5f)); // the same again without a publish

    {
        // Reader and writer share this thread, so a writer that waited for the reader would hang
        // here. Two publishes are made because the second must not reuse the storage still being
        // read either.
        const MeterBank::ReadAccess held(data.getMeterData(type));
        publish(data, type, 0.75f);
        publish(data, type, 0.875f);
        EXPECT_EQ(held.values(), std::vector<float>(512, 0.5f));
        // Other banks can be read meanwhile.
        EXPECT_EQ(read(data, MeterDataType::outputCompressorGainReduction), std::vector<float>(512, 1.0f));
    }
    EXPECT_EQ(read(data, type), std::vector<float>(512, 0.875f));

    // Several banks held at once, as the metering documents do.
    const MeterBank::ReadAccess levels(data.getMeterData(MeterDataType::inputLevels));
    const MeterBank::ReadAccess expander(data.getMeterData(MeterDataType::inputExpanderGainReduction));
    const MeterBank::ReadAccess compressor(data.getMeterData(MeterDataType::inputCompressorGainReduction));
    EXPECT_EQ(levels.size() + expander.size() + compressor.size(), 3u * 512u);
}

TEST(MeterData, ResetRestoresOneBanksDefault)
{
    MeterData data;
    // 0.5 differs from both defaults, 0 and 1, so a bank that was reset can be told from one that
    // was not.
    for (int bank = 0; bank < MeterData::numBanks; ++bank)
        publish(data, static_cast<MeterDataType>(bank), 0.5f);
    data.reset(MeterDataType::outputCompressorGainReduction);
    for (int bank = 0; bank < MeterData::numBanks; ++bank)
    {
        // Bank 3 is outputCompressorGainReduction, the one reset above.
        const auto expected = bank == 3 ? 1.0f : 0.5f;
        EXPECT_EQ(read(data, static_cast<MeterDataType>(bank)), std::vector<float>(512, expected)) << bank;
    }
}

TEST(MeterData, ReadersOnOtherThreadsAlwaysSeeOneWholePublish)
{
    MeterData data;
    auto& bank = data.getMeterData(MeterDataType::inputLevels);
    // Each publish fills the bank with its own number. Floats hold whole numbers exactly far
    // beyond 20000, so neighbouring publishes never look equal.
    constexpr int publishes = 20000;
    std::atomic<bool> done{false};
    // The threads only count what they see; the checks run on the main thread after the join.
    std::atomic<int> mixtures{0}, wrongSizes{0}, backwards{0}, reads{0};

    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back(
            [&]
            {
                // Kept per thread, since order is only promised to a single reader here. It starts
                // at 0, the bank's default, so a read before the first publish is not counted as a
                // step back.
                float last = 0.0f;
                while (!done.load())
                {
                    // Taken anew in each round, so the reader lets go of the bank and can move on
                    // to a newer publish.
                    const MeterBank::ReadAccess access(bank);
                    const auto& values = access.values();
                    if (values.size() != 512)
                        ++wrongSizes;
                    const auto first = values.front();
                    for (const auto v : values)
                        if (v != first)
                        {
                            ++mixtures;
                            // One mixed read counts once, however many entries differ.
                            break;
                        }
                    // Readers may skip publishes or see one twice: 5, 5, 9 is fine, but 9 followed
                    // by 5 counts.
                    if (first < last)
                        ++backwards;
                    last = first;
                    ++reads;
                }
            });

    while (reads.load() < 3) // the readers are running before the writer starts
        std::this_thread::yield();
    for (int k = 1; k <= publishes; ++k)
    {
        MeterBank::WriteAccess access(bank);
        std::fill(access.values().begin(), access.values().end(), static_cast<float>(k));
    }
    // Set only after the last publish, so the readers run against the whole series. The joins must
    // come before the checks and before the locals the threads refer to go away.
    done = true;
    for (auto& reader : readers)
        reader.join();

    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(mixtures.load(), 0);
    EXPECT_EQ(wrongSizes.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    // The final publish must not be lost, even though readers held the bank while the writer
    // worked.
    EXPECT_EQ(read(data, MeterDataType::inputLevels), std::vector<float>(512, static_cast<float>(publishes)));
}

TEST(MeterData, ABankOutsideTheSixEndsTheProgram)
{
    const auto result = selvane::test::runInChildProcess(
        []
        {
            MeterData data;
            // The banks are numbered 0 to 5, so 6 is the first value outside. The call ends its
            // process, hence the child.
            data.getMeterData(static_cast<MeterDataType>(6));
        });
    ASSERT_TRUE(result.ran);
    EXPECT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    const auto line = result.findLine("Unhandled case. Metering::getMeterData");
    // Stops the test here when the message is missing: findLine then gives -1, which would become
    // a huge index in the next check.
    ASSERT_GE(line, 0) << result.log;
    EXPECT_NE(result.logLines()[static_cast<std::size_t>(line)].find("CRITICAL"), std::string::npos);
}

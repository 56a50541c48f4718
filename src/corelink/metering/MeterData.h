#pragma once

// The Core's meter levels: six banks of 512 linear gains. One writer per bank publishes a whole
// bank without taking a lock; a reader holds the bank's mutex and reads the newest published
// buffer in place, seeing either the previous or the new contents, never a mixture.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace selvane
{

/** A bank; the values are also the bank indices of the meter packets. */
enum class MeterDataType : int
{
    inputLevels = 0,
    outputLevels = 1,
    inputCompressorGainReduction = 2,
    outputCompressorGainReduction = 3,
    inputExpanderGainReduction = 4,
    outputExpanderGainReduction = 5,
};

class MeterBank
{
public:
    /** The writer's handle: write the staging buffer through it; its destruction publishes. */
    class WriteAccess
    {
    public:
        explicit WriteAccess(MeterBank& bankToWrite)
            : bank(bankToWrite)
        {
        }
        ~WriteAccess() { bank.publish(); }
        WriteAccess(const WriteAccess&) = delete;
        WriteAccess& operator=(const WriteAccess&) = delete;

        /** The staging buffer; it keeps its contents between writes. */
        std::vector<float>& values() { return bank.staging; }
        std::size_t size() const { return bank.staging.size(); }
        float& operator[](std::size_t index) { return bank.staging[index]; }

    private:
        MeterBank& bank;
    };

    /** A reader's handle: holds the bank's read mutex and shows the newest published buffer,
        unchanged until the handle is destroyed. */
    class ReadAccess
    {
    public:
        explicit ReadAccess(MeterBank& bankToRead);
        ~ReadAccess() = default;
        ReadAccess(const ReadAccess&) = delete;
        ReadAccess& operator=(const ReadAccess&) = delete;

        const std::vector<float>& values() const { return *buffer; }
        std::size_t size() const { return buffer->size(); }
        float operator[](std::size_t index) const { return (*buffer)[index]; }

    private:
        std::unique_lock<std::mutex> lock;
        const std::vector<float>* buffer = nullptr;
    };

    MeterBank() = default;
    /** Waits while a publish is in progress. */
    ~MeterBank();
    MeterBank(const MeterBank&) = delete;
    MeterBank& operator=(const MeterBank&) = delete;

private:
    static constexpr std::int32_t writeIndexBit = 1; ///< the published buffer the next publish fills
    static constexpr std::int32_t busyBit = 2;       ///< a publish is copying
    static constexpr std::int32_t newDataBit = 4;    ///< a publish no reader has taken yet

    void publish();
    const std::vector<float>& chooseBufferToRead();

    std::atomic<std::int32_t> control{0};
    std::array<std::vector<float>, 2> published;
    std::vector<float> staging;
    std::mutex readMutex;
};

class MeterData
{
public:
    static constexpr int numBanks = 6;
    /** Entry i belongs to channel number i + 1; both channel-number limits are 512. */
    static constexpr std::size_t numEntries = 512;

    /** Every bank holds its default, published. */
    MeterData();
    MeterData(const MeterData&) = delete;
    MeterData& operator=(const MeterData&) = delete;

    /** The bank of a type; a value outside 0 to 5 is a fault of the program, which is logged
        at CRITICAL ("Unhandled case. Metering::getMeterData") and ends it. */
    MeterBank& getMeterData(MeterDataType type);

    /** Publishes the bank's default in every entry. */
    void reset(MeterDataType type);

    /** 0.0 for the level banks, 1.0 (no reduction) for the gain-reduction banks. */
    static float getDefaultValue(MeterDataType type);

private:
    std::array<MeterBank, numBanks> banks;
};

} // namespace selvane

/*
 * Passes meter values from one writer to readers through a staging buffer and two published
 * buffers. A single atomic, control, holds the index for the next publish and the busy and
 * new-data flags; publish and chooseBufferToRead coordinate through it.
 */
#include "corelink/metering/MeterData.h"

#include "common/log/Log.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace selvane
{

MeterBank::ReadAccess::ReadAccess(MeterBank& bankToRead)
    : lock(bankToRead.readMutex)
    , buffer(&bankToRead.chooseBufferToRead())
{
}

MeterBank::~MeterBank()
{
    while ((control.load(std::memory_order_acquire) & busyBit) != 0)
        std::this_thread::yield();
}

void MeterBank::publish()
{
    // Setting busyBit keeps a reader from swapping the index during the copy. From control 0, the
    // first publish fills buffer 0 and stores 4; a second one before a read fills buffer 0 again.
    const auto before = control.fetch_or(busyBit, std::memory_order_acquire);
    const auto index = before & writeIndexBit;
    published[static_cast<std::size_t>(index)] = staging;
    control.store(index | newDataBit, std::memory_order_release);
}

const std::vector<float>& MeterBank::chooseBufferToRead()
{
    auto current = control.load(std::memory_order_acquire);
    if ((current & newDataBit) != 0)
    {
        // Switch to the newest buffer, but never while a publish is copying into it.
        for (;;)
        {
            // Expecting a clear busyBit makes the exchange fail during a publish. From 4 it stores
            // 1, which takes the new data and sends the next publish to buffer 1, while the return
            // below picks buffer 0.
            auto expected = current & ~busyBit;
            const auto desired = (expected & writeIndexBit) ^ writeIndexBit;
            if (control.compare_exchange_weak(expected, desired, std::memory_order_acq_rel,
                                              std::memory_order_acquire))
            {
                current = desired;
                break;
            }
            if ((expected & busyBit) != 0)
                std::this_thread::yield();
            current = expected;
        }
    }
    return published[static_cast<std::size_t>((current & writeIndexBit) ^ writeIndexBit)];
}

MeterData::MeterData()
{
    for (int i = 0; i < numBanks; ++i)
    {
        const auto type = static_cast<MeterDataType>(i);
        // Leaving the scope publishes the bank, so the first reader finds a full-sized buffer.
        MeterBank::WriteAccess access(getMeterData(type));
        access.values().assign(numEntries, getDefaultValue(type));
    }
}

MeterBank& MeterData::getMeterData(MeterDataType type)
{
    const auto index = static_cast<int>(type);
    if (index < 0 || index >= numBanks)
    {
        LOG_CRITICAL("Unhandled case. Metering::getMeterData");
        // abort runs no destructors, so the message is flushed first.
        log::LoggerSingleton::instance().flush();
        std::abort();
    }
    return banks[static_cast<std::size_t>(index)];
}

void MeterData::reset(MeterDataType type)
{
    MeterBank::WriteAccess access(getMeterData(type));
    std::fill(access.values().begin(), access.values().end(), getDefaultValue(type));
}

float MeterData::getDefaultValue(MeterDataType type)
{
    return type == MeterDataType::inputLevels || type == MeterDataType::outputLevels ? 0.0f : 1.0f;
}

} // namespace selvane

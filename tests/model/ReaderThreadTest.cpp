// Readers write trees only on the message thread, which owns them: in debug and sanitizer
// builds a write from another thread ends the program with a contract failure.

#include "model/immersive/SourceReader.h"

#include "support/ChildProcess.h"
#include "support/Pump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using namespace selvane;

TEST(ReaderThread, WriteOnTheMessageThreadPasses)
{
    vt::immersive::SourceReader source;
    source.setX(0.25f, nullptr);
    EXPECT_FLOAT_EQ(source.getX(), 0.25f);
}

TEST(ReaderThread, WriteFromAnotherThreadIsAContractFailure)
{
#if !SELVANE_CHECK_MESSAGE_THREAD
    GTEST_SKIP() << "release builds leave the check out";
#endif
    const auto result = test::runInChildProcess(
        []
        {
            vt::immersive::SourceReader source;
            std::thread worker([source]() mutable { source.setX(0.5f, nullptr); });
            worker.detach();
            test::pumpFor(std::chrono::seconds(30));
        });
    ASSERT_TRUE(result.signalled) << result.output;
    EXPECT_EQ(result.signal, SIGABRT);
    const auto critical = result.findLine("Not on the message thread IN ");
    ASSERT_GE(critical, 0) << result.log;
    EXPECT_NE(result.logLines()[static_cast<std::size_t>(critical)].find("Reader.h ON LINE "),
              std::string::npos);
}

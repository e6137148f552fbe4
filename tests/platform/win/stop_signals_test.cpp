// SIGINT and SIGTERM reach the session as an event of its loop, once each,
// instead of ending the process; when the catch ends, the default is back.

#include "platform/win/stop_signals.h"
#include "platform/win/machine.h"
#include "platform/win/message_pump.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

namespace {

bool DefaultAction(int Signal) {
    struct sigaction now {};
    sigaction(Signal, nullptr, &now);
    return now.sa_handler == SIG_DFL;
}

class StopSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalsTest, ASignalReachesTheLoopOnceAndTheProcessLives) {
    const int signal = GetParam();
    win::Machine machine;
    std::vector<int> received;
    {
        const auto signals = machine.CatchStopSignals([&received](int number) { received.push_back(number); });
        EXPECT_FALSE(DefaultAction(signal));
        std::raise(signal);
        EXPECT_TRUE(received.empty()) << "only the loop hands it on";
        machine.RunUntilIdle();
        EXPECT_EQ(received, std::vector<int>{signal});
        machine.RunFor(500);
        EXPECT_EQ(received, std::vector<int>{signal}) << "handed on once";
    }
    EXPECT_TRUE(DefaultAction(signal)) << "the default action is back once the catch ends";
    machine.RunUntilIdle();
    EXPECT_EQ(received.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalsTest, ::testing::Values(SIGINT, SIGTERM));

// Ctrl-C while the program is still starting: kept, and handed to the loop
// once the program runs.
TEST(StopSignals, ASignalKeptBeforeTheLoopRunsReachesItThen) {
    win::KeepStopSignals();
    EXPECT_FALSE(DefaultAction(SIGINT));
    std::raise(SIGINT);
    win::Machine machine;
    std::vector<int> received;
    {
        const auto signals = machine.CatchStopSignals([&received](int number) { received.push_back(number); });
        machine.RunUntilIdle();
    }
    EXPECT_EQ(received, std::vector<int>{SIGINT});
    EXPECT_TRUE(DefaultAction(SIGINT));
}

TEST(StopSignals, ASignalOnTheRealClockEndsAnEndlessWait) {
    win::SystemOptions options;
    options.clock = win::ClockKind::Real;
    win::Machine machine(options);
    const auto signals = machine.CatchStopSignals([](int) { PostQuitMessage(0); });
    // No timer runs and no input comes: a host whose wait has no end when
    // asked for none, as a display's does.
    machine.Pump().SetHostWait([](std::int64_t timeout_ms) {
        ASSERT_GE(timeout_ms, 0) << "a wait without end never sees the signal";
        std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    });
    // Only the signal ends the wait, sent while the loop already waits.
    std::thread sender([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::raise(SIGTERM);
    });
    MSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    sender.join();
}

}  // namespace

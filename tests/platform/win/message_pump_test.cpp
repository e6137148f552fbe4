/*
 * Checks how the message pump drives a machine's virtual clock: why SpinUntil stops, how RunUntil
 * checks its condition up to a deadline, and how Idle waits for the next timer or a limit.
 * CountTick appends GetTickCount to whatever g_ticks points at. A vector must therefore be in
 * place before any timer procedure runs. The fixture sets g_ticks in its constructor and clears it
 * in its destructor, and the spin test does the same for each case.
 */
#include "platform/win/message_pump.h"
#include "platform/win/machine.h"
#include "platform/win/clock.h"
#include "platform/win/message_pump.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

// The moments a thread timer's procedure ran, by the session clock.
std::vector<std::int64_t>* g_ticks = nullptr;

void CountTick(HWND, UINT, UINT_PTR, DWORD) { g_ticks->push_back(GetTickCount()); }

class MessagePump : public ::testing::Test {
protected:
    MessagePump() { g_ticks = &ticks_; }
    ~MessagePump() override { g_ticks = nullptr; }

    win::Machine machine_;
    // Declared after machine_, so the machine exists before its pump is fetched.
    win::MessagePump& pump_ = machine_.Pump();
    std::vector<std::int64_t> ticks_;
};

TEST(MessagePumpSpin, SpinUntilTellsWhyItStopped) {
    using Spin = win::MessagePump::Spin;
    struct Case {
        const char* name;
        bool timer;
        std::size_t ticks_wanted;
        std::int64_t give_up_ms;
        Spin expected;
        std::int64_t clock_at_end;
    };
    // With a 10 ms timer, the third tick comes at 30 and ends the first case. The second case
    // gives up at the first tick past 55, which is 60. With no timer, the clock never leaves 0.
    const Case cases[] = {
        {"comes true at the third tick", true, 3, 1000, Spin::Done, 30},
        {"the clock passes the moment to give up", true, 1000, 55, Spin::GaveUp, 60},
        {"nothing runs that could make it true", false, 1, 1000, Spin::Stalled, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win::Machine machine;
        std::vector<std::int64_t> ticks;
        // Each case gets its own machine and tick list, so no timer or tick carries over.
        g_ticks = &ticks;
        UINT_PTR timer = 0;
        if (c.timer) timer = SetTimer(nullptr, 0, 10, CountTick);
        const Spin got = machine.SpinUntil([&] { return ticks.size() >= c.ticks_wanted; }, c.give_up_ms);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(machine.NowMs(), c.clock_at_end);
        if (timer != 0) KillTimer(nullptr, timer);
        g_ticks = nullptr;
    }
}

TEST_F(MessagePump, RunUntilAsksAfterEachStepAndStopsAtTheDeadline) {
    SetTimer(nullptr, 0, 10, CountTick);
    // The deadline is 1000, the condition wants two ticks, and the condition is checked every 5
    // ms. Ticks come at 10 and 20, so the run stops at 20.
    pump_.RunUntil(
        1000, [&] { return ticks_.size() >= 2; }, 5);
    EXPECT_EQ(ticks_, (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(machine_.NowMs(), 20) << "asked every 5 ms, it sees the second tick at once";

    // The condition is never met, so the ticks at 30 and 40 run and the clock stops at the 45 ms
    // deadline.
    pump_.RunUntil(
        45, [] { return false; }, 5);
    EXPECT_EQ(ticks_, (std::vector<std::int64_t>{10, 20, 30, 40}));
    EXPECT_EQ(machine_.NowMs(), 45);
}

TEST_F(MessagePump, AnIdleVirtualClockWithNothingToWaitForIsAnError) {
    // A virtual clock with no timer and no limit could never move, so Idle throws.
    EXPECT_THROW(pump_.Idle(), std::logic_error);
    pump_.Idle(250);
    EXPECT_EQ(machine_.NowMs(), 250) << "with a limit, time goes to it";
}

TEST_F(MessagePump, IdleStopsAtTheNextTimerBeforeTheLimit) {
    // Idle stops at the 70 ms timer, short of its 500 ms limit, and the due tick is then the next
    // message.
    SetTimer(nullptr, 0, 70, CountTick);
    pump_.Idle(500);
    EXPECT_EQ(machine_.NowMs(), 70);
    const MSG msg = pump_.WaitForNext();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
}

}  // namespace

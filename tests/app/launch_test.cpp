// The launch starts the program on the machine it is given, the current
// one, and only when the library the program imports can be bound.

#include "app/launch.h"
#include "app/Unit26.h"
#include "app/startup.h"
#include "platform/vcl/Forms.h"
#include "platform/win/winuser.h"
#include "platform/win/machine.h"
#include "platform/win/loader.h"
#include "platform/win/window_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// LaunchProgram returns true on success and leaves a reason in why otherwise; EndProgram shuts the
// program down after the checks.
TEST(Launch, TheProgramStartsOnTheCurrentMachineAndShowsItsMainWindow) {
    win::Machine machine;
    std::string why;
    ASSERT_TRUE(LaunchProgram(machine, SW_SHOWNORMAL, why)) << why;
    ASSERT_NE(Form26, nullptr);
    EXPECT_TRUE(IsWindowVisible(Form26->Handle()));
    EXPECT_TRUE(IsWindow(Form26->Handle()));
    EndProgram();
}

// Constructing newer makes it the current machine, so older is no longer current and launching on
// it must throw logic_error before any form or Application exists or the capture library is
// loaded.
TEST(Launch, AMachineThatIsNotCurrentIsRefusedBeforeAnythingStarts) {
    win::Machine older;
    {
        win::Machine newer;
        EXPECT_FALSE(older.IsCurrent());
        EXPECT_TRUE(newer.IsCurrent());
        std::string why;
        EXPECT_THROW(LaunchProgram(older, SW_SHOWNORMAL, why), std::logic_error);
        EXPECT_EQ(Form26, nullptr);
        EXPECT_EQ(Application, nullptr);
        EXPECT_FALSE(newer.Monitor().IsLoaded("avicap32.dll"));
    }
    // The closing brace ended newer's lifetime just before this check.
    EXPECT_TRUE(older.IsCurrent()) << "the older machine is current again once the newer one is gone";
}

TEST(Launch, WithoutTheCaptureLibraryTheProgramDoesNotStart) {
    win::Machine machine;
    // With the capture library marked missing, the launch fails by returning false rather than
    // throwing, and why carries the loader's French message naming the library.
    machine.SetLibraryMissing(win::kCaptureLibraryPath, true);
    std::string why;
    EXPECT_FALSE(LaunchProgram(machine, SW_SHOWNORMAL, why));
    EXPECT_NE(why.find("avicap32.dll est introuvable"), std::string::npos) << why;
    EXPECT_EQ(Form26, nullptr);
    EXPECT_EQ(Application, nullptr);
}

}  // namespace

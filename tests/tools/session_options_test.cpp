#include "tools/scripted_session.h"
#include "tools/session_options.h"

#include <csignal>

#include <gtest/gtest.h>

namespace {

TEST(SessionOptions, LeaveEverythingAsTheProgramStartsWithoutOptions) {
    const SessionOptions o = ParseSessionOptions({});
    EXPECT_EQ(o.camera, "storm");
    EXPECT_FALSE(o.threshold.has_value());
    EXPECT_FALSE(o.sound.has_value());
    EXPECT_EQ(o.detection_ms, 10000);
    EXPECT_EQ(o.clock, win::ClockKind::Virtual);
    EXPECT_TRUE(o.desktop.empty());
    EXPECT_EQ(o.dpi, 96);
}

TEST(SessionOptions, ReadEveryOptionInBothSpellings) {
    const SessionOptions o = ParseSessionOptions({"--camera", "still:/tmp/a b.png", "--threshold=55", "--sound", "off",
                                                  "--seconds", "2.5", "--clock=real", "--desktop", "/tmp/d",
                                                  "--screenshot", "/tmp/s.png", "--wav=/tmp/w.wav", "--dpi", "120"});
    EXPECT_EQ(o.camera, "still:/tmp/a b.png");
    EXPECT_EQ(o.threshold, 55);
    EXPECT_EQ(o.sound, false);
    EXPECT_EQ(o.detection_ms, 2500);
    EXPECT_EQ(o.clock, win::ClockKind::Real);
    EXPECT_EQ(o.desktop, "/tmp/d");
    EXPECT_EQ(o.screenshot, "/tmp/s.png");
    EXPECT_EQ(o.wav, "/tmp/w.wav");
    EXPECT_EQ(o.dpi, 120);
    EXPECT_EQ(ParseSessionOptions({"--sound", "on"}).sound, true);
    EXPECT_TRUE(ParseSessionOptions({"--help"}).help);
    EXPECT_TRUE(ParseSessionOptions({"--seconds", "3", "--version"}).version);
}

TEST(SessionOptions, RefuseWhatCannotBeRunSayingWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"storm"}, "unknown option storm"},
        {{"--camera"}, "--camera needs a value"},
        {{"--threshold", "101"}, "from 0 to 100"},
        {{"--threshold", "-1"}, "from 0 to 100"},
        {{"--threshold", "50%"}, "from 0 to 100"},
        {{"--threshold="}, "from 0 to 100"},
        {{"--sound", "yes"}, "use on or off"},
        {{"--seconds", "ten"}, "number of seconds"},
        {{"--seconds", "-3"}, "number of seconds"},
        {{"--seconds", "nan"}, "number of seconds"},
        {{"--clock", "fast"}, "use virtual or real"},
        {{"--dpi", "20"}, "from 48 to 480"},
        {{"--wav="}, "name a file"},
        {{"--version=2"}, "--version takes no value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        try {
            ParseSessionOptions(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const SessionUsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
        }
    }
}

}  // namespace

namespace {

// Scripts tell a good run from one with error boxes, and an interrupted
// one from both.
TEST(SessionExitStatus, SaysHowTheRunWent) {
    struct Case {
        int stop_signal;
        int error_boxes;
        int status;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 7, 1}, {SIGINT, 0, 130}, {SIGTERM, 3, 143}};
    for (const Case& c : cases) {
        SessionReport report;
        report.stop_signal = c.stop_signal;
        report.error_boxes = c.error_boxes;
        EXPECT_EQ(SessionExitStatus(report), c.status) << c.stop_signal << " " << c.error_boxes;
    }
}

}  // namespace

/*
 * Checks ParseSessionOptions and SessionExitStatus through their results alone: the defaults an
 * empty command line leaves, each option given with a separate value or after '=', and the
 * UsageError text for every refused input. It also checks how --help and --version end the
 * reading, and the exit status for each mix of stop signal and error-box count. No files or
 * processes are used; each test builds an argument list and reads back fields or the exception's
 * what().
 */
#include "tools/scripted_session.h"
#include "tools/session_options.h"

#include <csignal>

#include <gtest/gtest.h>

namespace {

TEST(SessionOptions, LeaveEverythingAsTheProgramStartsWithoutOptions) {
    // An empty list gives the defaults. The camera is named storm and no threshold or sound is
    // chosen, so both optionals stay empty. Detection lasts 10000 ms, on the virtual clock, with
    // no desktop folder, at 96 dpi.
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
    // Mixes "--opt value" with "--opt=value". A camera value holding a colon and a space comes
    // through whole.
    const SessionOptions o = ParseSessionOptions({"--camera", "still:/tmp/a b.png", "--threshold=55", "--sound", "off",
                                                  "--seconds", "2.5", "--clock=real", "--desktop", "/tmp/d",
                                                  "--screenshot", "/tmp/s.png", "--wav=/tmp/w.wav", "--dpi", "120"});
    EXPECT_EQ(o.camera, "still:/tmp/a b.png");
    EXPECT_EQ(o.threshold, 55);
    EXPECT_EQ(o.sound, false);
    // 2.5 seconds becomes 2500 ms.
    EXPECT_EQ(o.detection_ms, 2500);
    EXPECT_EQ(o.clock, win::ClockKind::Real);
    EXPECT_EQ(o.desktop, "/tmp/d");
    EXPECT_EQ(o.screenshot, "/tmp/s.png");
    EXPECT_EQ(o.wav, "/tmp/w.wav");
    EXPECT_EQ(o.dpi, 120);
    EXPECT_EQ(ParseSessionOptions({"--sound", "on"}).sound, true);
    EXPECT_TRUE(ParseSessionOptions({"--help"}).help);
    // --version is still set when an ordinary option comes before it.
    EXPECT_TRUE(ParseSessionOptions({"--seconds", "3", "--version"}).version);
}

TEST(SessionOptions, RefuseWhatCannotBeRunSayingWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    // A number 100 000 digits long.
    const std::string huge(100000, '7');
    // The cases cover an unknown option and stray operands, also after "--". They also cover a
    // missing value, out-of-range or malformed numbers, empty values after '=', control characters
    // in a path, a value given to an option that takes none, and a short option. Each expected
    // text need only appear somewhere in the message.
    const Case cases[] = {
        {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
        {{"storm"}, "extra operand 'storm'"},
        {{"--", "--camera"}, "extra operand '--camera'"},
        {{"--camera"}, "option '--camera' requires an argument"},
        {{"--threshold", "101"}, "invalid argument '101' for '--threshold': use a whole number from 0 to 100"},
        {{"--threshold", "-1"}, "from 0 to 100"},
        {{"--threshold", "50%"}, "from 0 to 100"},
        {{"--threshold="}, "invalid argument '' for '--threshold'"},
        {{"--threshold", huge}, "'7777777777"},
        {{"--sound", "yes"}, "use on or off"},
        {{"--seconds", "ten"}, "number of seconds"},
        {{"--seconds", "-3"}, "number of seconds"},
        {{"--seconds", "nan"}, "number of seconds"},
        {{"--clock", "fast"}, "use virtual or real"},
        {{"--dpi", "20"}, "from 48 to 480"},
        {{"--wav="}, "name a file"},
        {{"--desktop", "/tmp/a\x1b[2Jb"}, "a folder path holds no control characters"},
        {{"--desktop=/tmp/a\nb"}, "a folder path holds no control characters"},
        {{"--version=2"}, "option '--version' doesn't allow an argument"},
        {{"--until-end=yes"}, "option '--until-end' doesn't allow an argument"},
        {{"-t", "50"}, "invalid option -- 't'"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's first argument.
        SCOPED_TRACE(c.args.front());
        try {
            ParseSessionOptions(c.args);
            // Reached only when nothing was thrown, so any accepted case fails here.
            ADD_FAILURE() << "accepted";
        } catch (const command_line::UsageError& e) {
            const std::string said = e.what();
            // The 300-character bound holds for every message. The huge case shows that a 100
            // 000-character value is not echoed whole.
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            // A huge value is shown by its start and its length only.
            EXPECT_LT(said.size(), 300u);
        }
    }
}

// --help and --version answer whatever follows them; what comes before is
// read first.
TEST(SessionOptions, AnswersEndTheReading) {
    // Reading stops at --help, before the unknown option and the operand could be refused.
    EXPECT_TRUE(ParseSessionOptions({"--help", "--frobnicate", "storm"}).help);
    EXPECT_TRUE(ParseSessionOptions({"-h"}).help);
    EXPECT_TRUE(ParseSessionOptions({"storm", "--version"}).version);
    // An error before --help is reported instead of the help.
    EXPECT_THROW(ParseSessionOptions({"--threshold", "101", "--help"}), command_line::UsageError);
    EXPECT_TRUE(ParseSessionOptions({"--list-cameras", "--"}).list_cameras);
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
    // Each case is a signal, a count of error boxes and a status. A signal gives 128 plus its
    // number (SIGINT 2 gives 130, SIGTERM 15 gives 143) whatever the boxes. Without one, any box
    // count from 1 up gives 1, and none gives 0.
    const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 7, 1}, {SIGINT, 0, 130}, {SIGTERM, 3, 143}};
    for (const Case& c : cases) {
        SessionReport report;
        report.stop_signal = c.stop_signal;
        report.error_boxes = c.error_boxes;
        EXPECT_EQ(SessionExitStatus(report), c.status) << c.stop_signal << " " << c.error_boxes;
    }
}

}  // namespace

// The launcher answers --help and --version itself and lets nothing else
// through: a mistyped option must not open a window that ignores it.

#include "app/launcher_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Help or version wins even with unknown options or operands around it; when both appear, Version
// is chosen; -hh counts as repeated short help; a bare -- leaves no operands, so the program runs.
TEST(LauncherOptions, AnswersHelpAndVersionAndRunsOnlyWithoutArguments) {
    struct Case {
        std::vector<std::string> args;
        LauncherRequest request;
    };
    const Case cases[] = {
        {{}, LauncherRequest::Run},
        {{"--help"}, LauncherRequest::Help},
        {{"-h"}, LauncherRequest::Help},
        {{"--version"}, LauncherRequest::Version},
        {{"whatever", "--version", "--help"}, LauncherRequest::Version},
        {{"--help", "--camera", "storm"}, LauncherRequest::Help},
        {{"-hh"}, LauncherRequest::Help},
        {{"--"}, LauncherRequest::Run},
    };
    for (const Case& c : cases) {
        // Failures are labelled by the first argument, or by (none) for the empty list.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args.front());
        EXPECT_EQ(ReadLauncherArguments(c.args), c.request);
    }
}

// Every other argument list must throw command_line::UsageError, and its message is compared
// exactly; after --, even --help is an operand and so an extra one.
TEST(LauncherOptions, RefusesEverythingElse) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--verison"}, "unrecognized option '--verison'"},
        {{"--camera", "storm"}, "unrecognized option '--camera'"},
        {{"--camera=storm"}, "unrecognized option '--camera=storm'"},
        {{"-v"}, "invalid option -- 'v'"},
        {{"--help=1"}, "option '--help' doesn't allow an argument"},
        {{"storm"}, "extra operand 'storm'"},
        {{"--", "--help"}, "extra operand '--help'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        try {
            ReadLauncherArguments(c.args);
            // Reaching this line means nothing was thrown, so the arguments would have been
            // accepted.
            ADD_FAILURE() << "the program would start";
        } catch (const command_line::UsageError& e) {
            EXPECT_STREQ(e.what(), c.said);
        }
    }
}

}  // namespace

#include "command_line/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using command_line::Option;

enum Key { kOutput, kQuiet, kTell, kHelp, kVersion };

// A program with a value option (-o), a flag (-q), a long-only flag and
// the two answers.
constexpr Option kOptions[] = {
    {.key = kOutput, .name = "output", .letter = 'o', .takes_value = true},
    {.key = kQuiet, .name = "quiet", .letter = 'q'},
    {.key = kTell, .name = "tell"},
    {.key = kHelp, .name = "help", .letter = 'h', .answers = true},
    {.key = kVersion, .name = "version", .answers = true},
};

// A reading written out: each option as it was typed, with its value, then
// the operands.
std::string Shown(const command_line::Reading& r) {
    std::string shown;
    for (const command_line::Given& g : r.options) {
        shown += g.spelling;
        if (kOptions[g.key].takes_value) shown += "[" + g.value + "]";
        shown += " ";
    }
    shown += "|";
    for (const std::string& operand : r.operands) shown += " " + operand;
    return shown;
}

TEST(CommandLine, ReadsOptionsAndOperandsAsGnuProgramsDo) {
    struct Case {
        std::vector<std::string> args;
        const char* read;
    };
    const Case cases[] = {
        {{}, "|"},
        {{"a", "b"}, "| a b"},
        {{"--output", "d", "a"}, "--output[d] | a"},
        {{"--output=d", "a"}, "--output[d] | a"},
        {{"--output=", "a"}, "--output[] | a"},
        {{"--output=x=y"}, "--output[x=y] |"},
        // The value is the next argument, whatever it looks like.
        {{"--output", "--quiet"}, "--output[--quiet] |"},
        {{"-o", "-"}, "-o[-] |"},
        {{"-od"}, "-o[d] |"},
        {{"-qo", "d"}, "-q -o[d] |"},
        {{"-qod"}, "-q -o[d] |"},
        {{"-oq"}, "-o[q] |"},
        {{"-qq", "--quiet"}, "-q -q --quiet |"},
        // Operands anywhere; "-" is one; after "--" everything is.
        {{"a", "-q", "b", "--tell", "c"}, "-q --tell | a b c"},
        {{"-"}, "| -"},
        {{"--", "--quiet", "-o", "--"}, "| --quiet -o --"},
        {{"-q", "--", "-"}, "-q | -"},
        {{"--"}, "|"},
        {{""}, "| "},
        // An answer ends the reading: what follows is not looked at.
        {{"--help", "--nonsense", "-x"}, "--help |"},
        {{"a", "-qh", "--output"}, "-q -h | a"},
        {{"--version", "--help"}, "--version |"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += "'" + a + "' ";
        SCOPED_TRACE(line);
        EXPECT_EQ(Shown(command_line::read(kOptions, c.args)), c.read);
    }
}

TEST(CommandLine, RefusesWithGnuMessages) {
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"--verison"}, "unrecognized option '--verison'"},
        {{"--frob=3"}, "unrecognized option '--frob=3'"},
        // Long names are matched whole, never abbreviated.
        {{"--out", "d"}, "unrecognized option '--out'"},
        {{"--Quiet"}, "unrecognized option '--Quiet'"},
        {{"---quiet"}, "unrecognized option '---quiet'"},
        {{"--=x"}, "unrecognized option '--=x'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-qx"}, "invalid option -- 'x'"},
        {{"-xh"}, "invalid option -- 'x'"},
        // A letter of a long-only option is no option.
        {{"-t"}, "invalid option -- 't'"},
        {{"a", "--output"}, "option '--output' requires an argument"},
        {{"-q", "-o"}, "option requires an argument -- 'o'"},
        {{"-qo"}, "option requires an argument -- 'o'"},
        {{"--quiet=yes"}, "option '--quiet' doesn't allow an argument"},
        {{"--help="}, "option '--help' doesn't allow an argument"},
        {{"--version=2"}, "option '--version' doesn't allow an argument"},
        // Refused in order: the first fault is the one told.
        {{"--frob", "--help"}, "unrecognized option '--frob'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        try {
            command_line::read(kOptions, c.args);
            ADD_FAILURE() << "accepted";
        } catch (const command_line::UsageError& e) {
            EXPECT_STREQ(e.what(), c.said);
        }
    }
}

// A huge argument is told by its start and its length, never echoed whole;
// the cut never splits a character.
TEST(CommandLine, QuotesLongTextByItsStartAndLength) {
    EXPECT_EQ(command_line::quoted("storm"), "'storm'");
    EXPECT_EQ(command_line::quoted(""), "''");
    const std::string exactly(160, 'x');
    EXPECT_EQ(command_line::quoted(exactly), "'" + exactly + "'");
    EXPECT_EQ(command_line::quoted(std::string(100000, 'x')), "'" + exactly + "...' (100000 bytes)");
    // 159 bytes, then a two-byte "é" across the 160th byte.
    const std::string accented = std::string(159, 'a') + "\xC3\xA9" + std::string(10, 'b');
    EXPECT_EQ(command_line::quoted(accented), "'" + std::string(159, 'a') + "...' (171 bytes)");

    try {
        command_line::read(kOptions, {"--" + std::string(100000, 'z')});
        ADD_FAILURE() << "an unknown option of 100000 bytes was taken";
    } catch (const command_line::UsageError& e) {
        EXPECT_EQ(std::string(e.what()), "unrecognized option '--" + std::string(158, 'z') + "...' (100002 bytes)");
    }
}

TEST(CommandLine, ValueAndOperandErrorsNameWhatWasTyped) {
    const command_line::Reading r = command_line::read(kOptions, {"-o", "x\ty", "--output=z"});
    ASSERT_EQ(r.options.size(), 2u);
    EXPECT_STREQ(command_line::invalid_value(r.options[0], "name a folder").what(),
                 "invalid argument 'x\ty' for '-o': name a folder");
    EXPECT_STREQ(command_line::invalid_value(r.options[1], "name a folder").what(),
                 "invalid argument 'z' for '--output': name a folder");
    EXPECT_STREQ(command_line::extra_operand("storm").what(), "extra operand 'storm'");
    EXPECT_EQ(command_line::refusal("prog", "extra operand 'storm'"), "prog: extra operand 'storm'");
    EXPECT_EQ(command_line::try_help("prog"), "Try 'prog --help' for more information.");
    EXPECT_EQ(command_line::usage_line("prog", "[OPTION]... FILE..."), "Usage: prog [OPTION]... FILE...\n");
}

}  // namespace

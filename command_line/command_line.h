#pragma once
// The command line of every program of ours, read by one set of rules, the
// GNU ones, so that a user meets the same behaviour and the same messages
// in each:
//
//   --name value, --name=value   a long option with its value
//   -n value, -nvalue            a short option with its value
//   -abc                         short options grouped: -a -b -c
//   --                           what follows is operands, dashes or not
//   -                            an operand (standard input, by custom)
//
// Operands may come before, between or after the options. A value is the
// next argument whatever it looks like (--output --quiet names a folder
// "--quiet"), as getopt_long does. Long names are matched whole: an
// abbreviation would change meaning the day a longer option is added.
//
// This folder uses the standard library only, so that every layer (the
// program, the tools, the scanner) may include it.

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace command_line {

struct Option {
    int key = 0;               // the program's own name for the option
    std::string_view name;     // the long name, without "--"
    char letter = 0;           // the short name, 0 for none
    bool takes_value = false;  // a required value; options never take an optional one
    // --help and --version: once met, nothing after them is read, so that
    // they answer whatever follows.
    bool answers = false;
};

struct Given {
    int key = 0;
    std::string spelling;  // as typed: "--threshold" or "-t"
    std::string value;     // empty when the option takes none
};

struct Reading {
    std::vector<Given> options;  // in the order given
    std::vector<std::string> operands;
};

// A command line that cannot be used. The message says what is wrong,
// without the program's name (see refusal()).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `args` (the arguments after the program's name) against
// `options`. Throws UsageError for an unknown option, a missing value, or
// a value given to an option that takes none.
Reading read(std::span<const Option> options, const std::vector<std::string>& args);

// The error for an option's value the program cannot use; `why` says what
// to give instead.
UsageError invalid_value(const Given& given, std::string_view why);
// The error for the first operand of a program that takes none.
UsageError extra_operand(const std::string& operand);

// `text` in quotes for a message: cut after 160 bytes, with its length,
// so that a huge argument does not flood the terminal. Control characters
// are left to the line's writer to make harmless.
std::string quoted(std::string_view text);

// `message` with each mention of a huge `text` told as quoted() tells it:
// for a reason from below that repeats an argument (an opener's "cannot
// open PATH"). A `text` quoted() would not cut leaves `message` as it is.
std::string cut_mentions(std::string message, std::string_view text);

// The first line of every program's --help: "Usage: PROGRAM SYNOPSIS".
std::string usage_line(std::string_view program, std::string_view synopsis);

// The two lines a program writes on standard error for a command line it
// refuses, as GNU programs do: "PROGRAM: MESSAGE", then where to read
// about the options. Without line ends: the writer makes each line safe
// for the terminal.
std::string refusal(std::string_view program, std::string_view message);
std::string try_help(std::string_view program);

// The exit status for a command line that cannot be used.
inline constexpr int kUsageStatus = 2;

}  // namespace command_line

/*
 * Parses arguments against a table of Option entries: long options with "=value" or a following
 * value, grouped short options, "--" ending the options, and operands. read returns a Reading
 * whose options keep the order they were given in, and it throws UsageError on the first bad one.
 * An option marked answers ends parsing at once. The other functions build usage errors and
 * messages, and quoted keeps long text short.
 */
#include "command_line/command_line.h"

namespace command_line {
namespace {

// An empty name never matches, so "--=x" is unrecognized and an option with only a letter can't be
// spelled long.
const Option* by_name(std::span<const Option> options, std::string_view name) {
    for (const Option& o : options)
        if (!o.name.empty() && o.name == name) return &o;
    return nullptr;
}

// Letter 0 means the option has no short form, so it is never matched.
const Option* by_letter(std::span<const Option> options, char letter) {
    for (const Option& o : options)
        if (o.letter != 0 && o.letter == letter) return &o;
    return nullptr;
}

}  // namespace

Reading read(std::span<const Option> options, const std::vector<std::string>& args) {
    Reading reading;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Every later argument becomes an operand as it stands, even ones starting with '-'.
        if (arg == "--") {
            reading.operands.insert(reading.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                    args.end());
            break;
        }
        // A lone "-" is an operand, as is anything without a leading dash.
        if (arg.size() < 2 || arg[0] != '-') {
            reading.operands.push_back(arg);
            continue;
        }
        if (arg[1] == '-') {
            const std::size_t equals = arg.find('=');
            // The name runs up to the first "=": "--size=4=5" gives name "size" and value "4=5".
            const std::string_view name =
                std::string_view(arg).substr(2, equals == std::string::npos ? arg.npos : equals - 2);
            const Option* option = by_name(options, name);
            if (option == nullptr) throw UsageError("unrecognized option " + quoted(arg));
            // The spelling is rebuilt without the value, so messages name "--size" and not the
            // whole argument.
            Given given{option->key, "--" + std::string(name), {}};
            if (equals != std::string::npos) {
                if (!option->takes_value)
                    throw UsageError("option " + quoted(given.spelling) + " doesn't allow an argument");
                given.value = arg.substr(equals + 1);
            } else if (option->takes_value) {
                if (i + 1 >= args.size())
                    throw UsageError("option " + quoted(given.spelling) + " requires an argument");
                // The next argument is taken even if it starts with '-': "--out -x" gives the
                // value "-x".
                given.value = args[++i];
            }
            reading.options.push_back(std::move(given));
            // Arguments after an answering option are never read, so later unknown options or
            // operands raise nothing.
            if (option->answers) return reading;
            continue;
        }
        // One or more short options; a value takes the rest of the group,
        // or else the next argument.
        for (std::size_t at = 1; at < arg.size(); ++at) {
            // Example with b taking a value: "-ab3" gives a, then b with "3", and "-ab 3" gives
            // the same.
            const Option* option = by_letter(options, arg[at]);
            if (option == nullptr) throw UsageError("invalid option -- " + quoted(std::string_view(&arg[at], 1)));
            Given given{option->key, std::string{'-', arg[at]}, {}};
            const bool value_follows = option->takes_value;
            if (value_follows) {
                if (at + 1 < arg.size()) {
                    given.value = arg.substr(at + 1);
                } else if (i + 1 < args.size()) {
                    given.value = args[++i];
                } else {
                    throw UsageError("option requires an argument -- " + quoted(std::string_view(&arg[at], 1)));
                }
            }
            reading.options.push_back(std::move(given));
            if (option->answers) return reading;
            // The value has used up the rest of the group, so no more letters are read from it.
            if (value_follows) break;
        }
    }
    return reading;
}

// Both the value and the spelling go through quoted, so a huge value is shown cut.
UsageError invalid_value(const Given& given, std::string_view why) {
    return UsageError("invalid argument " + quoted(given.value) + " for " + quoted(given.spelling) + ": " +
                      std::string(why));
}

UsageError extra_operand(const std::string& operand) { return UsageError("extra operand " + quoted(operand)); }

std::string quoted(std::string_view text) {
    // Text up to 160 bytes is shown whole; longer text is cut and its byte count is appended.
    constexpr std::size_t kShown = 160;
    if (text.size() <= kShown) return "'" + std::string(text) + "'";
    // Cut between characters, not inside one.
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return "'" + std::string(text.substr(0, cut)) + "...' (" + std::to_string(text.size()) + " bytes)";
}

std::string cut_mentions(std::string message, std::string_view text) {
    const std::string told = quoted(text);
    // Quoting text of 160 bytes or less only adds two quotes, so the message is left as it is.
    // Only long text gets replaced.
    if (text.empty() || told.size() >= text.size()) return message;
    // The search goes on past the inserted quoted form, so its own cut prefix of the text is never
    // searched again.
    for (std::size_t at = message.find(text); at != std::string::npos; at = message.find(text, at + told.size()))
        message.replace(at, text.size(), told);
    return message;
}

std::string usage_line(std::string_view program, std::string_view synopsis) {
    return "Usage: " + std::string(program) + " " + std::string(synopsis) + "\n";
}

// Unlike usage_line, this and try_help add no newline.
std::string refusal(std::string_view program, std::string_view message) {
    return std::string(program) + ": " + std::string(message);
}

std::string try_help(std::string_view program) {
    return "Try '" + std::string(program) + " --help' for more information.";
}

}  // namespace command_line

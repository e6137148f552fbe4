#pragma once
// Lines for the terminal the program was started from.

#include <string_view>

namespace win {

// Writes `text` and a line end on the standard error stream, with whatever
// in it could steer the terminal (escape sequences, control characters)
// made harmless; accents and other printable text stay as they are.
void WriteErrorLine(std::string_view text);

}  // namespace win

/*
 * Sends one line through host::printable and then to the standard error stream.
 */
#include "platform/win/console.h"

#include "platform/host/terminal.h"

#include <iostream>

namespace win {

void WriteErrorLine(std::string_view text) { std::cerr << host::printable(text) << '\n'; }

}  // namespace win

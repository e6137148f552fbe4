#pragma once
// The process's terminal: whether a stream goes to one, and text from
// outside made safe to show on one.

#include <string>
#include <string_view>

namespace host {

// 1 standard output, 2 standard error.
bool is_terminal(int fd);

// `text` with every control character written out as \xNN: C0 controls,
// DEL, the C1 controls U+0080 to U+009F, and each byte that is not part of
// well-formed UTF-8 (a lone 0x9B starts a command on some terminals). Words
// from a file header or a setting then cannot move the cursor, retitle the
// window or clear the screen; printable text, accents included, is kept.
std::string printable(std::string_view text);

}  // namespace host

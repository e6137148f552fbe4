#pragma once
// Whether a stream of the process goes to a person's terminal.

namespace host {

// 1 standard output, 2 standard error.
bool is_terminal(int fd);

}  // namespace host

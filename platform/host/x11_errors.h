#pragma once
// X protocol errors as a note, not an exit. Xlib's own handler ends the
// process at the first error, and a window manager or a library can make
// one the program never asked for (a request racing a window's destruction,
// a property on a window that just went). The program reports the first one
// on standard error and goes on; the later ones pass in silence.

namespace host {

// Installs the handler for every X connection of the process. Call after
// the display library has set up its own, which this one replaces.
void note_x11_errors();

// A lost connection to the X server (the server ended or reset) ends the
// program with the display's own exit status and a line saying so, where
// Xlib's own handler would exit 1 with its line.
void end_when_x11_lost();

}  // namespace host

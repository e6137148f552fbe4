/*
 * Replaces Xlib's error and IO-error handlers, so that a protocol error is reported once on
 * standard error instead of ending the process, and a lost server connection is handed to
 * display_lost.
 */
#include "platform/host/x11_errors.h"

#include "platform/host/display.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace host {
namespace {

std::atomic<long> errors{0};

int note_error(::Display* display, XErrorEvent* error) {
    // fetch_add returns the previous count, so only the first error is printed and later ones are
    // only counted.
    if (errors.fetch_add(1) == 0) {
        char text[256] = "";
        XGetErrorText(display, error->error_code, text, sizeof text);
        // stdio rather than iostreams: this runs inside Xlib.
        std::fprintf(stderr, "fulgrenix: X error ignored: %s (request %d.%d on resource 0x%lx)\n", text,
                     error->request_code, error->minor_code, error->resourceid);
        std::fflush(stderr);
    }
    return 0;
}

int connection_lost(::Display*) { display_lost("the connection to the X server was lost"); }

}  // namespace

void note_x11_errors() { XSetErrorHandler(note_error); }

void end_when_x11_lost() { XSetIOErrorHandler(connection_lost); }

}  // namespace host

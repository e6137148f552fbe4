/*
 * Forwards the Windows input calls to the Input of whichever session is current at the time of the
 * call.
 */
#include "platform/win/input_calls.h"

#include "platform/win/session.h"
#include "platform/win/input.h"
#include "platform/win/window_table.h"

namespace {
// CurrentSession throws std::logic_error when no session runs.
win::Input& In() { return win::CurrentSession().input; }
}  // namespace

HWND SetCapture(HWND hwnd) { return In().SetCapture(hwnd); }
BOOL ReleaseCapture() { return In().ReleaseCapture() ? TRUE : FALSE; }
HWND GetCapture() { return In().Capture(); }
HWND SetFocus(HWND hwnd) { return In().SetFocus(hwnd); }
HWND GetFocus() { return In().Focus(); }
HWND GetActiveWindow() { return In().Active(); }
HWND SetActiveWindow(HWND hwnd) { return In().Activate(hwnd); }
HWND WindowFromPoint(POINT point) { return In().WindowFromPoint(point); }

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    // HasCurrentSession is checked so ClientToScreen returns FALSE instead of throwing; a null
    // point or unknown window also gives FALSE and leaves the point unchanged.
    if (point == nullptr || !win::HasCurrentSession() || win::CurrentSession().windows.Find(hwnd) == nullptr)
        return FALSE;
    const POINT origin = In().ClientOrigin(hwnd);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

// Only the down state is reported, as -128, whose high bit makes the 16-bit result negative; an up
// key gives 0.
std::int16_t GetKeyState(int vk) { return In().KeyIsDown(static_cast<UINT>(vk)) ? -128 : 0; }
std::int16_t GetAsyncKeyState(int vk) { return In().KeyIsDownNow(static_cast<UINT>(vk)) ? -128 : 0; }

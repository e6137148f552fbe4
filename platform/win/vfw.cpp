#include "platform/win/vfw.h"

#include "platform/win/gdi.h"
#include "platform/win/session.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/clock.h"
#include "platform/win/gdi_table.h"
#include "platform/win/winuser.h"

#include <memory>
#include <utility>

namespace win {
namespace {

constexpr const char* kCaptureClass = "FulgrenixCaptureWindow";

// A 24-bit DIB pads each row to a multiple of 4 bytes: the camera is asked
// to write its rows so, straight into the DIB's storage.
host::Frame HandToCamera(Dib& dib) {
    host::Frame frame;
    frame.row_alignment = 4;
    frame.width = dib.width;
    frame.height = dib.height;
    frame.bgr = std::move(dib.bits);
    return frame;
}

// Takes the camera's rows back as the DIB's, as they lie.
void TakeFromCamera(host::Frame& frame, Dib& dib) {
    dib.width = frame.width;
    dib.height = frame.height;
    dib.bits_per_pixel = 24;
    dib.stride = static_cast<int>(frame.stride());
    dib.palette.clear();
    dib.bits = std::move(frame.bgr);
}

// The camera's picture in the frame, all of it: a driver may deliver fewer
// bytes than its size says.
bool HoldsWholeFrame(const Dib& frame) {
    return frame.width > 0 && frame.height > 0 && DibLayoutProblem(frame).empty();
}

LRESULT GrabFrame(CaptureDrivers::WindowState& state) {
    if (!state.camera) return FALSE;
    // Into the last frame when the clipboard no longer holds it, else into
    // the spare, made when the clipboard holds that one too.
    const bool into_last = state.frame && state.frame.use_count() == 1;
    if (!into_last && (!state.spare || state.spare.use_count() != 1)) state.spare = std::make_shared<Dib>();
    Dib& target = into_last ? *state.frame : *state.spare;
    host::Frame buffer = HandToCamera(target);
    // A driver that delivers nothing leaves the buffer as it was, but the
    // frame in it is no longer the camera's picture.
    state.has_frame = state.camera->grab(CurrentSession().clock.NowMs(), buffer);
    state.grab_failed = !state.has_frame;
    TakeFromCamera(buffer, target);
    if (state.has_frame && !into_last) std::swap(state.frame, state.spare);
    return state.has_frame ? TRUE : FALSE;
}

// A stale frame copied again would be measured, and saved, once more on
// every tick, so after a failed grab the clipboard is left empty instead.
LRESULT CopyNothing(HWND hwnd) {
    if (!OpenClipboard(hwnd)) return FALSE;
    EmptyClipboard();
    CloseClipboard();
    return FALSE;
}

LRESULT CopyFrame(HWND hwnd, const CaptureDrivers::WindowState& state) {
    if (state.camera && state.grab_failed) return CopyNothing(hwnd);
    if (!state.camera || !state.has_frame || !state.frame || !HoldsWholeFrame(*state.frame)) return FALSE;
    if (!OpenClipboard(hwnd)) return FALSE;
    EmptyClipboard();
    const HBITMAP bitmap = CurrentSession().gdi.Add(std::shared_ptr<const Dib>(state.frame));
    const bool placed = SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(bitmap)) != nullptr;
    if (!placed) DeleteObject(bitmap);
    CloseClipboard();
    return placed ? TRUE : FALSE;
}

LRESULT CaptureWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    CaptureDrivers& drivers = CurrentSession().capture_drivers;
    if (message == WM_CREATE) {
        drivers.Attach(hwnd);
        return 0;
    }
    if (message == WM_DESTROY) {
        drivers.Detach(hwnd);
        return 0;
    }
    CaptureDrivers::WindowState* state = drivers.StateOf(hwnd);
    if (state != nullptr) {
        switch (message) {
            case WM_CAP_DRIVER_CONNECT: return drivers.Connect(hwnd, wparam) ? TRUE : FALSE;
            case WM_CAP_GRAB_FRAME: return GrabFrame(*state);
            case WM_CAP_EDIT_COPY: return CopyFrame(hwnd, *state);
            default: break;
        }
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

HWND capCreateCaptureWindowA(LPCSTR window_name, DWORD style, int x, int y, int width, int height, HWND parent,
                             int id) {
    WNDCLASSA wc;
    wc.lpfnWndProc = &CaptureWindowProc;
    wc.lpszClassName = kCaptureClass;
    RegisterClassA(&wc);
    return CreateWindowExA(0, kCaptureClass, window_name != nullptr ? window_name : "", style, x, y, width, height,
                           parent, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
}

}  // namespace win

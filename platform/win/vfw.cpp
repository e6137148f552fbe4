#include "platform/win/vfw.h"

#include "platform/win/gdi.h"
#include "platform/win/system.h"
#include "platform/win/winuser.h"

#include <cstring>

namespace win {
namespace {

constexpr const char* kCaptureClass = "FulgrenixCaptureWindow";

// The driver delivers rows of blue, green, red without padding; a 24-bit
// DIB pads each row to 4 bytes.
Dib FrameToDib(const host::Frame& frame) {
    Dib dib;
    dib.width = frame.width;
    dib.height = frame.height;
    dib.bits_per_pixel = 24;
    dib.stride = Dib::StrideFor(frame.width, 24);
    const std::size_t row_bytes = static_cast<std::size_t>(frame.width) * 3;
    if (static_cast<std::size_t>(dib.stride) == row_bytes) {
        dib.bits.assign(frame.bgr.begin(), frame.bgr.begin() + static_cast<std::ptrdiff_t>(row_bytes * frame.height));
    } else {
        dib.bits.assign(static_cast<std::size_t>(dib.stride) * frame.height, 0);
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(dib.Row(y), frame.bgr.data() + row_bytes * y, row_bytes);
    }
    return dib;
}

bool HoldsWholeFrame(const host::Frame& frame) {
    return frame.width > 0 && frame.height > 0 &&
           frame.bgr.size() >= static_cast<std::size_t>(frame.width) * frame.height * 3;
}

LRESULT GrabFrame(CaptureDrivers::WindowState& state) {
    if (!state.camera) return FALSE;
    // A driver that delivers nothing leaves the buffer as it was, but the
    // frame in it is no longer the camera's picture.
    state.has_frame = state.camera->grab(System::Current().clock.NowMs(), state.buffer);
    state.grab_failed = !state.has_frame;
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
    if (!state.camera || !state.has_frame || !HoldsWholeFrame(state.buffer)) return FALSE;
    if (!OpenClipboard(hwnd)) return FALSE;
    EmptyClipboard();
    const HBITMAP bitmap = win::emulation::CreateDibBitmap(FrameToDib(state.buffer));
    const bool placed = SetClipboardData(CF_BITMAP, reinterpret_cast<HANDLE>(bitmap)) != nullptr;
    if (!placed) DeleteObject(bitmap);
    CloseClipboard();
    return placed ? TRUE : FALSE;
}

LRESULT CaptureWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    CaptureDrivers& drivers = System::Current().capture_drivers;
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
            case WM_CAP_DRIVER_CONNECT:
                return drivers.Connect(hwnd, wparam) ? TRUE : FALSE;
            case WM_CAP_GRAB_FRAME:
                return GrabFrame(*state);
            case WM_CAP_EDIT_COPY:
                return CopyFrame(hwnd, *state);
            default:
                break;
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

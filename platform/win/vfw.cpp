#include "platform/win/vfw.h"

#include "platform/win/gdi.h"
#include "platform/win/session.h"
#include "platform/win/capture_drivers.h"
#include "platform/win/clock.h"
#include "platform/win/gdi_table.h"
#include "platform/win/winuser.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace win {
namespace {

constexpr const char* kCaptureClass = "FulgrenixCaptureWindow";

// The driver delivers rows of blue, green, red without padding; a 24-bit
// DIB pads each row to 4 bytes. Rows that need it are moved apart in place,
// last first, so the frame's bytes stay where the camera wrote them.
void MakeDib(host::Frame& frame, Dib& dib) {
    const std::size_t row_bytes = static_cast<std::size_t>(std::max(frame.width, 0)) * 3;
    const std::size_t rows = static_cast<std::size_t>(std::max(frame.height, 0));
    dib.width = frame.width;
    dib.height = frame.height;
    dib.bits_per_pixel = 24;
    dib.stride = Dib::StrideFor(frame.width, 24);
    dib.palette.clear();
    dib.bits = std::move(frame.bgr);
    const std::size_t stride = static_cast<std::size_t>(dib.stride);
    if (stride == row_bytes || dib.bits.size() < row_bytes * rows) return;
    dib.bits.resize(stride * rows);
    for (std::size_t y = rows; y-- > 0;) {
        std::memmove(dib.bits.data() + stride * y, dib.bits.data() + row_bytes * y, row_bytes);
        std::memset(dib.bits.data() + stride * y + row_bytes, 0, stride - row_bytes);
    }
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
    // The camera's rows are unpadded: a frame whose rows were padded is
    // handed over as bare storage, to be written all over.
    host::Frame buffer;
    if (target.stride == target.width * 3) {
        buffer.width = target.width;
        buffer.height = target.height;
    } else {
        target.bits.clear();
    }
    buffer.bgr = std::move(target.bits);
    // A driver that delivers nothing leaves the buffer as it was, but the
    // frame in it is no longer the camera's picture.
    state.has_frame = state.camera->grab(CurrentSession().clock.NowMs(), buffer);
    state.grab_failed = !state.has_frame;
    MakeDib(buffer, target);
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

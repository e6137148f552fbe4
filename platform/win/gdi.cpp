/*
 * Wraps the session's GdiTable. CreateDibBitmap refuses any Dib for which DibLayoutProblem reports
 * something, setting the last error, and DeleteObject treats every object as a bitmap, returning
 * TRUE only when one was removed.
 */
#include "platform/win/gdi.h"

#include "platform/win/gdi_table.h"
#include "platform/win/session.h"
#include "platform/win/error_codes.h"
#include "platform/win/last_error.h"

namespace win::emulation {

HBITMAP CreateDibBitmap(Dib dib) {
    if (!DibLayoutProblem(dib).empty()) {
        CurrentSession().last_error.Set(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return CurrentSession().gdi.Add(std::move(dib));
}

const Dib* GetDibOfBitmap(HBITMAP bitmap) { return CurrentSession().gdi.Find(bitmap); }

}  // namespace win::emulation

BOOL DeleteObject(HGDIOBJ object) {
    return win::CurrentSession().gdi.Remove(static_cast<HBITMAP>(object)) ? TRUE : FALSE;
}

#pragma once
// The GDI calls of the emulated Windows, on the session's bitmaps.

#include "platform/win/dib.h"
#include "platform/win/types.h"

// Calls of the emulated system alone, with no Windows counterpart: they
// hand bitmaps between the emulated GDI and the platform built on it.
namespace win::emulation {

// A GDI bitmap holding `dib`. Bitmaps are owned by whoever holds the handle
// until DeleteObject, or by the clipboard once they are put on it. A bitmap
// whose layout cannot be trusted is not made: 0, with
// ERROR_INVALID_PARAMETER.
HBITMAP CreateDibBitmap(Dib dib);
// The pixels of a GDI bitmap; nullptr for a handle that is none.
const Dib* GetDibOfBitmap(HBITMAP bitmap);

}  // namespace win::emulation

BOOL DeleteObject(HGDIOBJ object);

/*
 * Handles come from a counter that starts at 0x50000 and steps by 4, so a removed handle is not
 * handed out again. Add(Dib) wraps the Dib and calls the shared overload.
 */
#include "platform/win/gdi_table.h"

namespace win {

HBITMAP GdiTable::Add(Dib dib) { return Add(std::make_shared<const Dib>(std::move(dib))); }

HBITMAP GdiTable::Add(std::shared_ptr<const Dib> dib) {
    const HBITMAP handle = reinterpret_cast<HBITMAP>(next_handle_);
    next_handle_ += 4;
    bitmaps_.emplace(handle, std::move(dib));
    return handle;
}

const Dib* GdiTable::Find(HBITMAP handle) const {
    const auto it = bitmaps_.find(handle);
    // The pointer stays valid only while the entry remains in the table.
    return it == bitmaps_.end() ? nullptr : it->second.get();
}

bool GdiTable::Remove(HBITMAP handle) { return bitmaps_.erase(handle) > 0; }

}  // namespace win

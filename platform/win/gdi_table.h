#pragma once
// The session's GDI objects: the bitmaps behind HBITMAP handles.

#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace win {

class GdiTable {
public:
    HBITMAP Add(Dib dib);
    // A bitmap on pixels that stay shared with their maker, who writes to
    // them again only once no bitmap holds them.
    HBITMAP Add(std::shared_ptr<const Dib> dib);
    const Dib* Find(HBITMAP handle) const;
    bool Remove(HBITMAP handle);
    std::size_t Count() const { return bitmaps_.size(); }

private:
    std::unordered_map<HBITMAP, std::shared_ptr<const Dib>> bitmaps_;
    std::uintptr_t next_handle_ = 0x50000;
};

}  // namespace win

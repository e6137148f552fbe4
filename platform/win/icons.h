#pragma once
// Icons of the emulated system. A program's icons are resources: PNG
// pictures registered under a name, one per size, decoded the first time
// the icon is loaded. Their images are 32-bit Dibs whose fourth byte is
// alpha (not premultiplied).

#include "platform/win/dib.h"
#include "platform/win/types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace win {

class IconTable {
public:
    // Makes `pngs`, one PNG picture per size, the icon called `name`; names
    // compare without case, as resource names do. The bytes are the
    // program's static data and must stay valid. Registering a name again
    // replaces its pictures.
    void Register(const std::string& name, std::vector<std::span<const std::uint8_t>> pngs);

    // The icon called `name`; nullptr when there is none or none of its
    // pictures can be decoded. The same handle every time.
    HICON Load(const std::string& name);
    // The icon's images, smallest first; nullptr for a handle not loaded.
    const std::vector<Dib>* Images(HICON icon) const;

private:
    struct Icon {
        std::string name;  // lower case
        std::vector<std::span<const std::uint8_t>> pngs;
        std::vector<Dib> images;
        HICON handle = nullptr;
    };
    std::vector<Icon> icons_;
};

}  // namespace win

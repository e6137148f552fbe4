#pragma once
// Icons of the emulated system. A program's icons are resources: PNG
// pictures registered under a name, one per size, decoded the first time
// the icon is loaded. Their images are 32-bit Dibs whose fourth byte is
// alpha (not premultiplied).

#include "platform/win/gdi.h"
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

// An icon of a program image's resource section: one PNG picture per
// size, the program's static data.
struct IconResource {
    std::string name;
    std::vector<std::span<const std::uint8_t>> pngs;
};
// The loader maps the resource section of the program it starts: its icons
// become resources of the program's module, found by LoadIconA.
void MapProgramResources(const std::vector<IconResource>& icons);

// The icon's image of exactly `size` pixels, else the nearest larger, else
// the largest; nullptr for an unknown handle.
const Dib* GetIconImage(HICON icon, int size);

// Blends the icon at `size` x `size` pixels onto `target` with its top left
// at (x, y), clipped to the target: GetIconImage's image, averaged down when
// only a larger one exists. The target's colour takes the icon's colour in
// proportion to its alpha; a 32-bit target's fourth byte is left alone.
// Only inside `clip` when one is given.
void DrawIcon(Dib& target, int x, int y, HICON icon, int size, const RECT* clip = nullptr);

}  // namespace win

// `instance` is the program's own module: every registered icon is its
// resource. An integer resource (MAKEINTRESOURCE) is looked up as "#<id>".
HICON LoadIconA(HINSTANCE instance, LPCSTR name);

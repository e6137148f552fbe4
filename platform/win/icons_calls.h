#pragma once
// The icon calls of the emulated Windows, on the session's icons.

#include "platform/win/dib.h"
#include "platform/win/icons.h"
#include "platform/win/types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace win {

// An icon of a program image's resource section: one PNG picture per
// size, the program's static data.
struct IconResource {
    std::string name;
    std::vector<std::span<const std::uint8_t>> pngs;
};
// The loader maps the resource section of the program it starts: its icons
// become resources of the program's module, found by LoadIconA.
void MapProgramResources(const std::vector<IconResource>& icons);

// Every image of the icon, smallest first; nullptr for an unknown handle.
const std::vector<Dib>* GetIconImages(HICON icon);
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
